// The letter editor's text commands: wrapping a selection in tags and the font tag.
#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Text that replaces the selection, and where the caret goes: `caretFromEnd`
// characters before the end of the inserted text (always ASCII tag characters).
struct TextInsertion {
    std::string text;
    size_t caretFromEnd = 0;
};

enum class WrapCommand { Bold, Italic, Underline, Paragraph };

// An empty selection puts the caret between the two tags so that typing lands inside.
TextInsertion WrapSelection(WrapCommand command, std::string_view selected);

struct FontChoice {
    std::string face;
    int pointSize = 8;
    int red = 0, green = 0, blue = 0;
    bool bold = false, italic = false, underline = false;
};

// Only the exact colours of the table have names; every other colour is "black".
std::string_view FontColourName(int red, int green, int blue);
// HTML font size 1..7 nearest to a point size: 8, 10, 12, 14, 18, 24 and 36 points.
int HtmlFontSize(int pointSize);
// <font face="F" size="S" color="C" ><b><i><u>selection</u></i></b></font>; with an
// empty selection the caret goes where the selection would stand.
TextInsertion BuildFontTag(const FontChoice& font, std::string_view selected);

} // namespace quillory
