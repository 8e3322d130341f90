/*
 * Checks the editor's insertion helpers. WrapSelection and BuildFontTag return the text to insert
 * along with caretFromEnd, which counts how far back from the end of that text the caret goes.
 * FontColourName names a colour only when it matches a table entry exactly, and HtmlFontSize turns
 * point sizes into HTML sizes from 1 to 7.
 */
#include <gtest/gtest.h>

#include "engine/editor_commands.h"

namespace quillory {
namespace {

TEST(WrapSelection, WrapsAndPlacesTheCaret) {
    TextInsertion empty = WrapSelection(WrapCommand::Bold, "");
    EXPECT_EQ(empty.text, "<b></b>");
    // With nothing selected the caret goes between the tags: "</b>" has 4 characters, so
    // caretFromEnd is 4. With text selected it is 0, after the closing tag.
    EXPECT_EQ(empty.caretFromEnd, 4u);
    TextInsertion lines = WrapSelection(WrapCommand::Paragraph, "one\r\ntwo");
    EXPECT_EQ(lines.text, "<p>one\r\ntwo</p>");
    EXPECT_EQ(lines.caretFromEnd, 0u);
    EXPECT_EQ(WrapSelection(WrapCommand::Italic, "x").text, "<i>x</i>");
    EXPECT_EQ(WrapSelection(WrapCommand::Underline, "x").text, "<u>x</u>");
}

TEST(FontTag, BuildsTheTagWithStylesInOrder) {
    // The fields are face, points, red, green, blue, then bold, italic and underline. 12 points
    // gives size 3, 255,0,0 is named "red", and the style tags nest as b, i, u.
    FontChoice font {"Georgia", 12, 255, 0, 0, true, true, true};
    TextInsertion hi = BuildFontTag(font, "Hi");
    EXPECT_EQ(hi.text, "<font face=\"Georgia\" size=\"3\" color=\"red\" ><b><i><u>Hi</u></i></b></font>");
    EXPECT_EQ(hi.caretFromEnd, 0u);

    // 1,2,3 is not a table colour, so it is named "black". The caret is 7 back, the length of
    // "</font>".
    TextInsertion plain = BuildFontTag({"Arial", 8, 1, 2, 3, false, false, false}, "");
    EXPECT_EQ(plain.text, "<font face=\"Arial\" size=\"1\" color=\"black\" ></font>");
    EXPECT_EQ(plain.caretFromEnd, 7u) << "just before </font>";
    // With bold only, the text ends in "</b></font>", 4 + 7 = 11 characters, so the caret lands
    // inside the bold tag.
    EXPECT_EQ(BuildFontTag({"A", 10, 0, 0, 0, true, false, false}, "").caretFromEnd, 11u)
        << "typing lands inside the bold tag";
}

TEST(FontTag, NamesOnlyTheTableColours) {
    struct Case {
        int r, g, b;
        const char* name;
    } cases[] = {{0, 0, 0, "black"},     {255, 0, 0, "red"},      {0, 128, 0, "green"}, {0, 255, 0, "lime"},
                 {255, 255, 0, "yellow"}, {0, 0, 128, "navy"},     {128, 0, 128, "purple"},
                 {0, 0, 255, "blue"},     {128, 0, 0, "black"},    {254, 0, 0, "black"}};
    // Only exact matches are named: 128,0,0 and 254,0,0 are close to table colours but still come
    // out as "black".
    for (const auto& c : cases) EXPECT_EQ(FontColourName(c.r, c.g, c.b), c.name) << c.r << "," << c.g << "," << c.b;
}

TEST(FontTag, MapsPointSizesToHtmlSizes) {
    // Up to 9 points gives 1, 10 gives 2, 12 gives 3, 14 and 16 give 4, 18 gives 5, 24 gives 6,
    // and 36 and more give 7.
    const std::pair<int, int> cases[] = {{0, 1}, {8, 1}, {9, 1},  {10, 2}, {12, 3}, {14, 4},
                                         {16, 4}, {18, 5}, {24, 6}, {36, 7}, {72, 7}};
    for (auto [points, size] : cases) EXPECT_EQ(HtmlFontSize(points), size) << points;
}

} // namespace
} // namespace quillory
