/*
 * Converts letter body files to and from lists of lines. Loading cuts the bytes at the first NUL
 * and splits the rest into lines. Saving ends every line with CR LF and replaces the file
 * atomically. A failed read or write throws an error naming the path.
 */
#include "engine/letter_body.h"

#include <cstring>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/text_util.h"

namespace quillory {

std::vector<std::string> ReadLetterBodyLines(std::string_view bytes) {
    // With no NUL, find returns npos and substr keeps the whole text.
    auto nul = bytes.find('\0');
    return SplitLines(bytes.substr(0, nul));
}

std::string LetterBodyBytes(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<std::string> LoadLetterBody(const std::string& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) throw FileReadError(path);
    return ReadLetterBodyLines(*bytes);
}

void SaveLetterBody(const std::string& path, const std::vector<std::string>& lines) {
    if (!WriteFileAtomically(path, LetterBodyBytes(lines))) throw FileCreateError(path);
}

} // namespace quillory
