/*
 * Tests for reading a template a byte at a time, for preprocessing that turns picture directives
 * into img tags and copies all else, and for filling the information page's version and picture
 * placeholders. Several inputs hold a NUL byte, so they are written with the "s" suffix; a plain
 * literal would end at the NUL before the reader sees it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/information_page.h"
#include "engine/preprocess.h"
#include "engine/template_reader.h"

using namespace std::string_literals;

namespace quillory {
namespace {

// After 'b' the NUL is returned as zero, and the next call gives zero again, so "cd" is never
// reached.
TEST(TemplateReader, GivesBytesThenZeroAndStopsAtNul) {
    TemplateReader reader("ab\0cd"s);
    EXPECT_EQ(reader.ReadTemplateChar(), 'a');
    EXPECT_EQ(reader.ReadTemplateChar(), 'b');
    EXPECT_EQ(reader.ReadTemplateChar(), '\0');
    EXPECT_EQ(reader.ReadTemplateChar(), '\0');
}

struct PreprocessCase {
    const char* what;
    std::string input;
    std::string expected;
};

// Each case prints its name on failure. Only "<!-- IMG" followed by a blank becomes an img tag:
// lower-case "img", no blank after "<!--", and plain comments pass through unchanged, as do bytes
// that are not UTF-8.
TEST(PreprocessTemplate, FollowsTheScannerAndPictureRules) {
    const PreprocessCase cases[] = {
        {"empty template", "", ""},
        {"no tags", "Dear friend, 3 > 2.", "Dear friend, 3 > 2."},
        {"lone < runs to the next >", "if a < b then <b>x</b>", "if a < b then <b>x</b>"},
        {"NUL ends the template", "<p>one</p>\0<p>two</p>"s, "<p>one</p>"},
        {"unterminated tag kept", "text <img src=\"x", "text <img src=\"x"},
        {"picture directive", "<!-- IMG1 width=\"120\" height=\"90\" -->",
         "<img src=\"IMG1\" width=\"120\" height=\"90\" />"},
        {"directive closed right after the slot", "<!-- IMG2-->", "<img src=\"IMG2\"/>"},
        {"lower-case img is no directive", "<!-- img1 width=\"1\" height=\"1\" -->",
         "<!-- img1 width=\"1\" height=\"1\" -->"},
        {"IMG directive without -->", "<!-- IMG3 width=\"1\">", "/>"},
        {"comment with > inside is split", "<!-- a > b -->", "<!-- a > b -->"},
        {"needs the blank after <!--", "<!--IMG1 -->", "<!--IMG1 -->"},
        {"non-UTF-8 bytes pass", "se\xF1or <b>\xE9</b>", "se\xF1or <b>\xE9</b>"},
    };
    for (const auto& c : cases) EXPECT_EQ(PreprocessTemplate(c.input), c.expected) << c.what;
}

// About ten million bytes of repeated lines, each with a plain comment and a picture directive.
// More than half the size must come out and no "<!-- IMG" may remain, which checks that the whole
// input is processed.
TEST(PreprocessTemplate, CopiesLargeTemplatesWhole) {
    std::string big;
    while (big.size() < 10'000'000) big += "<p>line <!-- Name --> and <!-- IMG1 width=\"1\" height=\"2\" -->";
    std::string out = PreprocessTemplate(big);
    EXPECT_GT(out.size(), big.size() / 2);
    EXPECT_EQ(out.find("<!-- IMG"), std::string::npos);
}

// The three version strings are joined with "<br />" in place of "<!-- Build Date -->", matched
// only in that exact spacing and case; the image path begins with the folder given as the third
// argument.
TEST(BuildInformationPage, ReplacesVersionAndPictureDirectives) {
    VersionStrings version {"2004.2.3.17", "quillory", "Pre-Release"};
    struct Case {
        std::string page, expected;
    } cases[] = {
        {"<p><!-- Build Date --></p>", "<p>2004.2.3.17<br />quillory<br />Pre-Release</p>"},
        {"<!-- IMAGE -->",
         "<img src=\"/opt/q/handshake.jpg\" height=\"122\" width=\"200\" align=\"right\"/>"},
        {"<!--Build Date--> <!-- build date -->", "<!--Build Date--> <!-- build date -->"},
        {"text <!-- Build", "text <!-- Build"},
        {"a\0<!-- IMAGE -->"s, "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildInformationPage(c.page, version, "/opt/q"), c.expected) << c.page;
    // Empty version strings still give both separators.
    EXPECT_EQ(BuildInformationPage("<!-- Build Date -->", {}, "/"), "<br /><br />");
}

} // namespace
} // namespace quillory
