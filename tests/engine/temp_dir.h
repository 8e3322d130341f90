// A fresh folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/file_io.h"

namespace quillory::testing {

// Owns a uniquely named folder under the system temp directory and removes it with everything in
// it when destroyed; copying is deleted so that only one object removes the folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillory-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside pattern's own buffer and returns that buffer, so
        // path_ takes a copy while pattern is still alive.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path(std::string_view name) const { return (path_ / name).string(); }
    std::string Write(std::string_view name, std::string_view bytes) const {
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // A file that cannot be read comes back as the text "<missing>" instead of throwing.
    std::string Read(std::string_view name) const { return ReadFileBytes(Path(name)).value_or("<missing>"); }

private:
    std::filesystem::path path_;
};

} // namespace quillory::testing
