// How bytes of a template, companion file or letter become text and back: a charset
// the HTML declares wins; otherwise bytes that are valid UTF-8 are UTF-8; otherwise
// they are Windows-1252, the code page of the three letter languages.
#pragma once

#include <string>
#include <string_view>

namespace quillory {

enum class Charset { Utf8, Windows1252 };

bool IsValidUtf8(std::string_view bytes);
// The charset named by a <meta charset=...> or http-equiv Content-Type in the first
// 4 KB, if it is one we know (UTF-8, Windows-1252 or its Latin-1 aliases).
bool DeclaredCharset(std::string_view html, Charset& charset);
Charset DetectHtmlCharset(std::string_view html);
Charset DetectTextCharset(std::string_view bytes);
std::string_view CharsetName(Charset charset);  // "utf-8" or "windows-1252"

std::string Windows1252ToUtf8(std::string_view bytes);
// Characters without a Windows-1252 byte become HTML character references (&#NNNN;)
// when `forHtml`, otherwise "?".
std::string Utf8ToWindows1252(std::string_view utf8, bool forHtml);

std::string ToUtf8(std::string_view bytes, Charset charset);
std::string FromUtf8(std::string_view utf8, Charset charset, bool forHtml);

} // namespace quillory
