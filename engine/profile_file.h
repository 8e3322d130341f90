// A profile (INI) file on disk. Read() and Update() read the file once and Update()
// writes it once, so an operation that reads or writes many keys takes them through
// one ProfileDocument; the single-key calls open the file afresh each time, so a value
// written is seen by the very next read.
//
// Only a missing file reads as empty; a file that exists but cannot be read raises
// FileReadError ("Cannot open file <path>") and is left as it is. Every write replaces
// the file atomically and raises ProfileWriteError ("Unable to write to <path>") when it
// cannot, also for a file without write permission. A file the program creates is
// readable by its owner only: the settings file holds the mail server's login.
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

    // The file's current content; empty when the file does not exist.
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
