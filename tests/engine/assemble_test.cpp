/*
 * Checks AssembleLetter, which turns a working template into letter text. Each <!-- name -->
 * directive is resolved through the [Template] substitution list into a field text, a highlighted
 * or plain name, a mark, the date or the letter body, and IMGn tags get picture paths and sizes.
 * The fixture supplies a substitution list, field entries, a fixed date and picture maxima, and
 * Run passes them on together with the marks flag. The maxima member is updated by each call, so
 * it carries over between the Runs of one test.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assemble.h"
#include "engine/errors.h"
#include "temp_dir.h"

namespace quillory {
namespace {

// What an empty field becomes when marks are on; with marks off it vanishes, as the City cases
// show.
constexpr const char* kMark = "<font color=\"blue\">|</font>";

class AssembleLetterTest : public ::testing::Test {
protected:
    AssembleLetterTest() {
        // Street=201 and Sal=301 name the entries 1201 and 1301 set below, and City=202 names an
        // entry that stays empty; Bad, Low and High hold values that make AssembleLetter throw,
        // while Odd and Far fall back to their names.
        subs.LoadFromBytes("[Template]\r\nStreet=201\r\nCity=202\r\nOdd=150\r\nFar=700\r\n"
                           "Bad=abc\r\nLow=50\r\nHigh=900\r\nSal=301\r\n");
        inputs.entries.SetText(1201, "Main Street 5");
        inputs.entries.SetText(1301, "Dear Ana,");
        // A fixed date makes the output of the Date directive predictable.
        inputs.fixedDateText = "Sun Mar 07 09:05:03 2004";
    }
    // Returns the assembled text; the other overload, used in the error test, writes into an
    // output string instead, so a test can see what was written before a throw.
    std::string Run(std::string_view working, bool marks) {
        return AssembleLetter(working, {subs, inputs, marks, maxima});
    }
    SubstitutionList subs;
    LetterInputs inputs;
    PictureMaxima maxima;
};

TEST_F(AssembleLetterTest, ResolvesDirectivesByTheirRules) {
    struct Case {
        const char* working;
        bool marks;
        std::string expected;
    } cases[] = {
        {"<p>no directives</p>", true, "<p>no directives</p>"},
        {"<!-- Street -->", true, "Main Street 5"},
        {"<!-- street -->", false, "Main Street 5"},
        {"<!-- City -->!", true, std::string(kMark) + "!"},
        {"<!-- City -->!", false, "!"},
        {"<!-- Odd -->", true, HighlightName("Odd")},
        {"<!-- Odd -->", false, "Odd"},
        {"<!-- Far -->", false, "Far"},
        {"<!-- Sal -->", true, "Dear Ana,"},
        {"<!-- Date -->", false, "Sun Mar 07 09:05:03 2004"},
        {"<!-- Dated -->", false, "Sun Mar 07 09:05:03 2004"},
        {"<!-- a note for authors -->", true, "a note for authors"},
        {"<style><!-- p {color: red} --></style>", false, "<style>p {color: red}</style>"},
        {"<!--Street-->", false, "Stre"},
        {"<!---->", false, ""},
        {"before<b", true, "before"},
        {"x<!-- Letter Body -->y", false, "xy"},
    };
    // The working text is streamed with each failure, so the message shows which row failed.
    for (const auto& c : cases) EXPECT_EQ(Run(c.working, c.marks), c.expected) << c.working;
}

TEST_F(AssembleLetterTest, FieldTextsAreInsertedAsTheyAreAndNotScannedAgain) {
    // A directive inside a field text stays literal, and its non-ASCII byte passes through
    // unchanged.
    inputs.entries.SetText(1201, "<b>bold <!-- City --></b> se\xF1or");
    EXPECT_EQ(Run("<!-- Street -->", true), "<b>bold <!-- City --></b> se\xF1or");
}

TEST_F(AssembleLetterTest, BadLabelNumbersRaiseNamingDirectiveValueAndPlace) {
    for (const char* name : {"Bad", "Low", "High"}) {
        std::string output;
        std::string working = std::string("<p>kept</p>\n<p>\n<!-- ") + name + " --><p>lost</p>";
        try {
            AssembleLetter(working, output, {subs, inputs, false, maxima});
            ADD_FAILURE() << name << " did not raise";
        } catch (const DirectiveError& e) {
            EXPECT_EQ(e.directive(), name);
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(e.value()), std::string::npos);
            EXPECT_EQ(e.offset(), 16u) << name;
            EXPECT_EQ(e.line(), 3u) << name;
            EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
        }
        // Everything before the bad directive is already in output when the error is thrown;
        // nothing after it is.
        EXPECT_EQ(output, "<p>kept</p>\n<p>\n") << name;
    }
}

TEST_F(AssembleLetterTest, InsertsTheLetterBodyFileUnchanged) {
    testing::TempDir dir;
    inputs.letterBodyPath = dir.Write("body.txt", "<p>Hi <!-- Street --></p>\r\n");
    // The body file's own directive and its CRLF come through verbatim; a missing file gives
    // nothing and raises no error.
    EXPECT_EQ(Run("a<!-- Letter Body -->b", true), "a<p>Hi <!-- Street --></p>\r\nb");
    inputs.letterBodyPath = dir.Path("missing.txt");
    EXPECT_EQ(Run("a<!-- Letter Body -->b", true), "ab");
}

TEST_F(AssembleLetterTest, SizesPicturesWithRunningMaxima) {
    inputs.pictures[0] = {"/t/wide.jpg", 400, 300};
    inputs.pictures[1] = {"/t/small.png", 50, 50};
    inputs.pictures[2] = {"/t/tall.jpg", 50, 200};
    const std::string tag1 = "<img src=\"IMG1\" width=\"120\" height=\"90\" />";
    const std::string tag2 = "<img src=\"IMG2\" width=\"1\" height=\"1\" />";
    // The first picture, 400 x 300, is scaled to 100 x 75 and sets the maxima; the second, though
    // only 50 x 50, is drawn at those maxima. Each src gains a trailing blank.
    EXPECT_EQ(Run(tag1 + tag2, false),
              "<img src=\"/t/wide.jpg \" width=\"100\" height=\"75\" />"
              "<img src=\"/t/small.png \" width=\"100\" height=\"75\" />");
    // The fixture's maxima now hold 100 x 75, and the next Runs start from them.
    EXPECT_EQ(maxima.width, 100);
    EXPECT_EQ(maxima.height, 75);

    // Empty width and height attributes are filled in; the tall 50 x 200 picture becomes 25 x 100.
    EXPECT_EQ(Run("<img src=\"IMG3\" width=\"\" height=\"\">", false),
              "<img src=\"/t/tall.jpg \" width=\"25\" height=\"100\">");
    // IMG4 and IMG7 have no picture set, so src becomes a blank and both sizes become 0.
    EXPECT_EQ(Run("<img src=\"IMG4\" width=\"9\" height=\"9\">", false), "<img src=\" \" width=\"0\" height=\"0\">");
    EXPECT_EQ(Run("<img src=\"IMG7\" width=\"9\" height=\"9\">", false), "<img src=\" \" width=\"0\" height=\"0\">");
    // Without size attributes only src is rewritten; an unclosed width quote is left as it is.
    EXPECT_EQ(Run("<img src=\"IMG1\">", false), "<img src=\"/t/wide.jpg \">");
    EXPECT_EQ(Run("<img src=\"IMG1\" width=\"5>", false), "<img src=\"/t/wide.jpg \" width=\"5>");
}

// A picture larger than 100 x 100 keeps its proportions, rounded to the nearest pixel,
// and no side ever exceeds 100.
TEST_F(AssembleLetterTest, LargePicturesKeepTheirProportions) {
    // For example, 1001 x 750 scales to 100 x 74.93 and 333 x 250 to 100 x 75.08, and both round
    // to 75; a 0 x 0 picture stays 0 x 0.
    struct Case {
        int width, height, drawnWidth, drawnHeight;
    } cases[] = {
        {400, 300, 100, 75}, {300, 400, 75, 100},  {4032, 3024, 100, 75}, {1001, 750, 100, 75},
        {333, 250, 100, 75}, {101, 76, 100, 75},   {101, 101, 100, 100},  {2000, 1, 100, 1},
        {80, 60, 80, 60},    {100, 100, 100, 100}, {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        inputs.pictures[0] = {"/t/p.jpg", c.width, c.height};
        EXPECT_EQ(Run("<img src=\"IMG1\" width=\"1\" height=\"1\">", false),
                  "<img src=\"/t/p.jpg \" width=\"" + std::to_string(c.drawnWidth) + "\" height=\"" +
                      std::to_string(c.drawnHeight) + "\">")
            << c.width << " x " << c.height;
    }
}

TEST(AssembleLetter, PreprocessedDirectivesBecomeSizedPictures) {
    SubstitutionList subs;
    LetterInputs inputs;
    inputs.pictures[0] = {"/t/a.jpg", 80, 60};
    PictureMaxima maxima {500, 500};
    // The 120 x 90 in the tag gives way to the picture's own 80 x 60, which fits within 100 x 100,
    // although the maxima passed in are 500 x 500.
    std::string working = "<img src=\"IMG1\" width=\"120\" height=\"90\" />";
    EXPECT_EQ(AssembleLetter(working, {subs, inputs, true, maxima}),
              "<img src=\"/t/a.jpg \" width=\"80\" height=\"60\" />")
        << "maxima start again at zero for every letter";
}

} // namespace
} // namespace quillory
