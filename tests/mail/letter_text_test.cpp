/*
 * Tests for LetterPlainText, which turns a letter's HTML, read in the given charset, into UTF-8
 * plain text. Each case pairs HTML with its expected text: blocks are set apart by single blank
 * lines, list items get bullets or numbers, links show their target in angle brackets unless the
 * link text already is the target, and pictures give their alt text. Head, style, script and
 * comments give no text, and a letter with nothing to read gives an empty string.
 */
#include <gtest/gtest.h>

#include <string>

#include "mail/letter_text.h"

namespace quillory::mail {
namespace {

TEST(LetterPlainTextTest, KeepsTheLettersWordsReadable) {
    struct Case {
        const char* what;
        std::string html;
        std::string text;
    } cases[] = {
        {"paragraphs stand apart, line breaks stay, white space of the source does not",
         "<p>Dear   Anna,</p>\n<p>Happy\nbirthday!<br>Many  returns.</p>",
         "Dear Anna,\n\nHappy birthday!\nMany returns.\n"},
        {"head, style and script are not text; comments neither",
         "<html><head><title>T</title><style>p { x: y }</style></head><body><script>var a;</script>"
         "<!-- note --><p>Hi</p></body></html>",
         "Hi\n"},
        {"list items on lines of their own, numbered in a numbered list",
         "<ul><li>cake</li><li>balloons</li></ul><ol><li>one</li><li>two</li></ol>",
         "* cake\n* balloons\n\n1. one\n2. two\n"},
        {"a link keeps where it leads unless its text says so",
         "<p>Visit <a href=\"https://shop.example/\">our shop</a> or <a "
         "href=\"https://x.example\">https://x.example</a>"
         " or <a href=\"mailto:kate@example.org\">write</a>.</p>",
         "Visit our shop <https://shop.example/> or https://x.example or write.\n"},
        {"table cells apart, rows on their own lines, no-break spaces and references as text",
         "<table><tr><td>Kate</td><td>21&nbsp;Harbour&nbsp;Road</td></tr><tr><td>&lt;b&gt; &amp; "
         "&#8364;</td></tr>"
         "</table>",
         "Kate 21 Harbour Road\n<b> & \xE2\x82\xAC\n"},
        {"blocks inside blocks give one blank line, pictures their alternative text",
         "<div><div><p>A</p></div></div><div><img src=\"cid:x\"><img src=\"cid:y\" alt=\"a "
         "heart\"></div><pre>x  y\nz</pre>",
         "A\n\na heart\n\nx  y\nz\n"},
        {"nothing to read", "<p>&nbsp;</p><img src=\"cid:x\">", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LetterPlainText(c.html, "utf-8"), c.text) << c.what;
}

// The windows-1252 bytes of ñ, í and the euro sign at 0x80 come out as their UTF-8 forms. The same
// text already in UTF-8 passes through unchanged.
TEST(LetterPlainTextTest, ReadsTheLetterInItsCharset) {
    EXPECT_EQ(LetterPlainText("<p>Se\xF1or Mart\xEDnez \x80 5</p>", "windows-1252"),
              "Se\xC3\xB1or Mart\xC3\xADnez \xE2\x82\xAC 5\n");
    EXPECT_EQ(LetterPlainText("<p>Se\xC3\xB1or</p>", "utf-8"), "Se\xC3\xB1or\n");
}

}  // namespace
}  // namespace quillory::mail
