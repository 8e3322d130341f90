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
    };
    for (const auto& c : cases) EXPECT_EQ(DetectHtmlCharset(c.html), c.expected) << c.html;
}

TEST(Charset, ConvertsWindows1252BothWays) {
    EXPECT_EQ(Windows1252ToUtf8("se\xF1or gar\xE7on \x80 \x93q\x94 \x81"),
              "se\xC3\xB1or gar\xC3\xA7on \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D \xC2\x81");
    EXPECT_EQ(Utf8ToWindows1252("se\xC3\xB1or \xE2\x82\xAC", true), "se\xF1or \x80");
    EXPECT_EQ(Utf8ToWindows1252("\xE4\xB8\xAD x", true), "&#20013; x");
    EXPECT_EQ(Utf8ToWindows1252("\xE4\xB8\xAD x", false), "? x");
    EXPECT_EQ(FromUtf8("\xC3\xA9", Charset::Utf8, true), "\xC3\xA9");
}

} // namespace
} // namespace quillory
