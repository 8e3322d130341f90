/*
 * Checks the charset handling of templates. DetectHtmlCharset picks a declared charset, else UTF-8
 * when the bytes are valid UTF-8, else Windows-1252. The tests also cover conversions between
 * UTF-8 and Windows-1252 or any other named charset, and FoldLetterCase, which lowers letters into
 * UTF-8 text from either encoding.
 */
#include <gtest/gtest.h>

#include "engine/charset.h"

namespace quillory {
namespace {

TEST(Charset, DeclaredCharsetWinsThenUtf8ThenWindows1252) {
    struct Case {
        const char* html;
        Charset expected;
    } cases[] = {
        {"<meta charset=\"utf-8\"><p>se\xF1or</p>", Charset::Utf8},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">se\xC3\xB1or",
         Charset::Windows1252},
        {"<META CHARSET=ISO-8859-1>", Charset::Windows1252},
        {"<meta charset=\"klingon\"><p>se\xC3\xB1or</p>", Charset::Utf8},
        {"<p>se\xC3\xB1or</p>", Charset::Utf8},
        {"<p>se\xF1or</p>", Charset::Windows1252},
        {"<p>\xED\xA0\x80 surrogate</p>", Charset::Windows1252},
        {"<p>\xC0\xAF overlong</p>", Charset::Windows1252},
        {"", Charset::Utf8},
        {"<meta charset=\"ISO-8859-15\"><p>\xA4 10</p>", Charset("iso-8859-15")},
        {"<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\">", Charset("koi8-r")},
        {"<meta charset=\"utf-16\"><p>se\xC3\xB1or</p>", Charset::Utf8},
    };
    // In the table, a declared windows-1252 wins over bytes that read as valid UTF-8, and
    // ISO-8859-1 is treated as Windows-1252. An unknown name, or a declared utf-16 in single-byte
    // text, falls back to checking the bytes. Surrogate and overlong sequences do not count as
    // UTF-8, and empty text counts as UTF-8.
    for (const auto& c : cases) EXPECT_EQ(DetectHtmlCharset(c.html), c.expected) << c.html;
}

TEST(Charset, ConvertsWindows1252BothWays) {
    EXPECT_EQ(Windows1252ToUtf8("se\xF1or gar\xE7on \x80 \x93q\x94 \x81"),
              "se\xC3\xB1or gar\xC3\xA7on \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81");
    // The second argument decides what an unmappable character becomes: true gives a numeric
    // character reference, false a question mark.
    EXPECT_EQ(Utf8ToWindows1252("se\xC3\xB1or \xE2\x82\xAC", true), "se\xF1or \x80");
    EXPECT_EQ(Utf8ToWindows1252("\xE4\xB8\xAD x", true), "&#20013; x");
    EXPECT_EQ(Utf8ToWindows1252("\xE4\xB8\xAD x", false), "? x");
    // The five bytes Windows-1252 leaves unassigned come back as they were.
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8("\x81\x8D\x8F\x90\x9D \x80"), false), "\x81\x8D\x8F\x90\x9D \x80");
    // Converting to UTF-8 itself leaves the bytes as they are.
    EXPECT_EQ(FromUtf8("\xC3\xA9", Charset::Utf8, true), "\xC3\xA9");
}

TEST(Charset, ConvertsEveryDeclaredCharsetAsItself) {
    struct Case {
        const char* charset;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"iso-8859-15", "\xA4 10, c\xBDur, \xBCuvre", "\xE2\x82\xAC 10, c\xC5\x93ur, \xC5\x92uvre"},
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"iso-8859-2", "\xA3\xF3" "d\xBC", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
    };
    // Each charset must convert both ways, so the bytes and the UTF-8 in each row are exact
    // inverses.
    for (const auto& c : cases) {
        Charset charset(c.charset);
        EXPECT_EQ(ToUtf8(c.bytes, charset), c.utf8) << c.charset;
        EXPECT_EQ(FromUtf8(c.utf8, charset, true), c.bytes) << c.charset;
    }
    Charset latin9("iso-8859-15");
    EXPECT_EQ(FromUtf8("\xE4\xB8\xAD \xE2\x82\xAC", latin9, true), "&#20013; \xA4");
    // Without references, the unmappable character and the invalid byte each become one question
    // mark.
    EXPECT_EQ(FromUtf8("\xE4\xB8\xAD \xFF x", latin9, false), "? ? x");
    // A byte that does not convert from the named charset becomes a replacement character, and the
    // ASCII around it is kept.
    EXPECT_EQ(ToUtf8("a\x80" "b", Charset("iso-2022-jp")), "a\xEF\xBF\xBD" "b");
}

TEST(Charset, FoldsTheCaseOfAccentedLettersInEitherEncoding) {
    EXPECT_EQ(FoldLetterCase("A\xC3\x91O"), "a\xC3\xB1o");
    EXPECT_EQ(FoldLetterCase("A\xD1O"), "a\xC3\xB1o") << "Windows-1252 bytes fold to the same text";
    EXPECT_EQ(FoldLetterCase("\x8C\xC9T\xC9 \xD7"), "\xC5\x93\xC3\xA9t\xC3\xA9 \xC3\x97");
    EXPECT_EQ(FoldLetterCase("\xC5\x81\xC3\x93" "D\xC5\xB9 \xD0\x9F\xCE\x91"), "\xC5\x82\xC3\xB3" "d\xC5\xBA \xD0\xBF\xCE\xB1");
}

} // namespace
} // namespace quillory
