// Small byte-string helpers shared by the engine's parsers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

inline bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// Negative, zero or positive, like strcmp, comparing ASCII letters without regard to case.
int CompareIgnoringCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

// Splits at CR LF, CR or LF; a line end after the last line adds no empty line.
std::vector<std::string> SplitLines(std::string_view bytes);

// Reads a whole decimal integer with an optional minus sign; false when the text is
// anything else or does not fit an int.
bool ParseDecimal(std::string_view text, int& value);

// The part of a path after its last '/'.
std::string_view FileNameOf(std::string_view path);

} // namespace quillory
