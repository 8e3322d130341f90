// A profile (INI) file on disk. Every call opens the file afresh, so a value written is
// seen by the very next read; every write replaces the file atomically and raises
// ProfileWriteError ("Unable to write to <path>") when it cannot.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/profile_document.h"

namespace quillory {

class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // The file's current content; empty when it is missing or unreadable.
    ProfileDocument Read() const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
        return Read().ReadString(section, key, fallback);
    }
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const {
        return Read().ReadInteger(section, key, fallback);
    }
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const {
        return Read().ReadBool(section, key, fallback);
    }

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // A missing section or file is no error; a missing file is not created.
    void EraseSection(std::string_view section);

    // Several edits in one replacement of the file. `edit` returns whether it changed
    // anything; nothing is written when it did not.
    void Update(const std::function<bool(ProfileDocument&)>& edit);

private:
    std::string path_;
};

} // namespace quillory
