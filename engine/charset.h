// How bytes of a template, companion file or letter become text and back: a charset
// the HTML declares wins; otherwise bytes that are valid UTF-8 are UTF-8; otherwise
// they are Windows-1252, the code page of the three letter languages. Any other charset
// a template declares is converted by the C library's iconv.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillory {

// A charset by its lower-case name ("utf-8", "windows-1252", "iso-8859-15", ...).
class Charset {
public:
    static const Charset Utf8;
    static const Charset Windows1252;

    Charset() : name_("utf-8") {}
    explicit Charset(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    bool operator==(const Charset& other) const = default;

private:
    std::string name_;
};

bool IsValidUtf8(std::string_view bytes);
// The charset named by a <meta charset=...> or http-equiv Content-Type in the first
// 4 KB, if iconv knows it. Latin-1 and ASCII are read as Windows-1252, as browsers do;
// UTF-16 and UTF-32, which an ASCII-readable declaration cannot be, as UTF-8.
bool DeclaredCharset(std::string_view html, Charset& charset);
Charset DetectHtmlCharset(std::string_view html);
Charset DetectTextCharset(std::string_view bytes);
std::string_view CharsetName(const Charset& charset);  // "utf-8", "windows-1252", ...

std::string Windows1252ToUtf8(std::string_view bytes);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);
// Characters without a Windows-1252 byte become HTML character references (&#NNNN;)
// when `forHtml`, otherwise "?". The C1 controls U+0081, U+008D, U+008F, U+0090 and
// U+009D become the unassigned bytes they were read from.
std::string Utf8ToWindows1252(std::string_view utf8, bool forHtml);

// The text with each letter in its lower case: ASCII, the accented Latin letters,
// Greek and Cyrillic. Bytes that are not valid UTF-8 are read as Windows-1252 first,
// so the same word in either encoding folds to the same UTF-8 text.
std::string FoldLetterCase(std::string_view text);

// Bytes that do not decode become U+FFFD.
std::string ToUtf8(std::string_view bytes, const Charset& charset);
// The text, or nothing when some bytes do not decode (or iconv does not know the charset).
std::optional<std::string> ToUtf8Strictly(std::string_view bytes, const Charset& charset);
// Characters the charset lacks become "&#NNNN;" when `forHtml`, otherwise "?".
std::string FromUtf8(std::string_view utf8, const Charset& charset, bool forHtml);

} // namespace quillory
