/*
 * Binds the profile operations to one file path. Each read parses the current file into a fresh
 * ProfileDocument. Each write goes through Update, which checks the file may be replaced, reads
 * it, applies the edit, and writes the file atomically only when the edit reports a change.
 */
#include "engine/profile_file.h"

#include "engine/errors.h"
#include "engine/file_io.h"

namespace quillory {

ProfileDocument ProfileFile::Read() const {
    auto bytes = ReadFileIfPresent(path_);
    return ProfileDocument(bytes ? std::move(*bytes) : std::string());
}

void ProfileFile::Update(const std::function<bool(ProfileDocument&)>& edit) {
    // The write check comes before the edit runs, so a file that cannot be replaced raises even
    // when the edit would change nothing.
    if (!MayReplaceFile(path_)) throw ProfileWriteError(path_);
    ProfileDocument document = Read();
    // When the edit reports no change, nothing is written, so a missing file stays missing.
    if (!edit(document)) return;
    // Only a newly created file gets owner-only access.
    if (!WriteFileAtomically(path_, document.Bytes(), NewFileAccess::OwnerOnly)) throw ProfileWriteError(path_);
}

void ProfileFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    Update([&](ProfileDocument& d) { return d.WriteString(section, key, value); });
}

void ProfileFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void ProfileFile::EraseSection(std::string_view section) {
    Update([&](ProfileDocument& d) { return d.EraseSection(section); });
}

} // namespace quillory
