// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

bool FileExists(const std::string& path);

// Replaces the file with `bytes` through a temporary file in the same folder that is
// flushed to disk and renamed over the old one. False when any step fails; the old
// file is then untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace quillory
