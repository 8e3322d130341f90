/*
 * Builds the HTML that replaces a selection in the letter editor: one pair of tags from
 * WrapSelection, or BuildFontTag's font tag, whose size and colour come from HtmlFontSize and
 * FontColourName. Both return a caret offset that, for an empty selection, points just inside the
 * closing tags.
 */
#include "engine/editor_commands.h"

namespace quillory {

TextInsertion WrapSelection(WrapCommand command, std::string_view selected) {
    static constexpr std::string_view kTags[][2] = {{"<b>", "</b>"}, {"<i>", "</i>"}, {"<u>", "</u>"}, {"<p>", "</p>"}};
    // The enum's order must match the table's rows: Bold is row 0 and Paragraph row 3.
    const auto& tags = kTags[static_cast<int>(command)];
    TextInsertion insertion;
    insertion.text.append(tags[0]).append(selected).append(tags[1]);
    insertion.caretFromEnd = selected.empty() ? tags[1].size() : 0;
    return insertion;
}

std::string_view FontColourName(int red, int green, int blue) {
    struct Named {
        int r, g, b;
        std::string_view name;
    };
    static constexpr Named kColours[] = {{0, 0, 0, "black"},     {255, 0, 0, "red"},    {0, 128, 0, "green"},
                                         {0, 255, 0, "lime"},    {255, 255, 0, "yellow"}, {0, 0, 128, "navy"},
                                         {128, 0, 128, "purple"}, {0, 0, 255, "blue"}};
    for (const auto& colour : kColours)
        if (colour.r == red && colour.g == green && colour.b == blue) return colour.name;
    return "black";
}

int HtmlFontSize(int pointSize) {
    // Upper bounds of each size: halfway between the neighbouring nominal sizes.
    static constexpr int kLimits[] = {9, 11, 13, 16, 21, 30};
    int size = 1;
    // Counts the limits the size passes: 14 points passes 9, 11 and 13, giving 4; 36 passes all
    // six, giving 7.
    for (int limit : kLimits)
        if (pointSize > limit) ++size;
    return size;
}

TextInsertion BuildFontTag(const FontChoice& font, std::string_view selected) {
    // The closing tags are built first, in the reverse of the opening order, so that their length
    // can set the caret for an empty selection.
    std::string closing;
    if (font.underline) closing += "</u>";
    if (font.italic) closing += "</i>";
    if (font.bold) closing += "</b>";
    closing += "</font>";

    TextInsertion insertion;
    std::string& text = insertion.text;
    text = "<font face=\"" + font.face + "\" size=\"" + std::to_string(HtmlFontSize(font.pointSize)) +
           "\" color=\"" + std::string(FontColourName(font.red, font.green, font.blue)) + "\" >";
    if (font.bold) text += "<b>";
    if (font.italic) text += "<i>";
    if (font.underline) text += "<u>";
    text += selected;
    text += closing;
    insertion.caretFromEnd = selected.empty() ? closing.size() : 0;
    return insertion;
}

} // namespace quillory
