// The letter's own words for mail readers that show no HTML: the assembled letter read
// by libxml2's HTML parser and written out as plain text, with its paragraphs, line
// breaks, list items and links kept readable.
#pragma once

#include <string>
#include <string_view>

namespace quillory::mail {

// `html` is in `charset` ("utf-8", "windows-1252"); the text comes back in UTF-8 with
// LF line ends, blank lines between paragraphs and no blank line at either end.
std::string LetterPlainText(std::string_view html, std::string_view charset);

}  // namespace quillory::mail
