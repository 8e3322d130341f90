// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadFileBytes(const std::string& path);

// The file's bytes, or nothing when there is no such file. Any other failure (no
// permission to read, a folder in its place, an I/O error) raises FileReadError naming
// the file: a file that cannot be read must never pass for an empty one.
std::optional<std::string> ReadFileIfPresent(const std::string& path);

bool FileExists(const std::string& path);

// Writes all of `bytes` to the open file `fd`, going on after interruptions and short
// writes; false when the system refuses.
bool WriteAll(int fd, std::string_view bytes);

// False when a save of the path would be refused: the file (through its links) exists
// and is not a regular file that we may write.
bool MayReplaceFile(const std::string& path);

// Who may read a file that a write creates; an existing file keeps its own mode.
enum class NewFileAccess { Everyone, OwnerOnly };

// Replaces the file with `bytes` through a temporary file that is flushed to disk and
// renamed over the old one. A symbolic link is written through: its target is replaced,
// with the temporary file in the target's folder, and the link stays. The file keeps its
// permissions and, where the system allows, its owner. A file without write permission
// is not replaced. Temporary files that an interrupted save of the same file left
// behind are removed. False when any step fails; the old file is then untouched and no
// temporary file of this save is left behind.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         NewFileAccess access = NewFileAccess::Everyone);

} // namespace quillory
