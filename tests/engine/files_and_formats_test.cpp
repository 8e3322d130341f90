/*
 * Checks the smaller file helpers of the engine. They name a template's language variant and its
 * .ini companion, save and restore entry fields through that companion, and split recipient lists
 * and letter bodies into lines. They also write letter bodies with CRLF, raise errors on files
 * that cannot be read or created, and produce the fixed 24-character date text.
 */
#include <gtest/gtest.h>

#include "engine/date_text.h"
#include "engine/errors.h"
#include "engine/language_variant.h"
#include "engine/letter_body.h"
#include "engine/profile_file.h"
#include "engine/recipient_list.h"
#include "engine/template_fields.h"
#include "temp_dir.h"

using namespace std::string_literals;

namespace quillory {
namespace {

TEST(MakeLanguageVariant, RenamesByPrefixAndDerivesTheCompanion) {
    struct Case {
        const char* path;
        int language;
        const char* variant;
        const char* companion;
    } cases[] = {
        {"/q/templates/ENBirthday.htm", kSpanish, "/q/templates/SPBirthday.htm", "/q/templates/SPBirthday.ini"},
        {"/q/templates/SPBirthday.htm", kFrench, "/q/templates/FRBirthday.htm", "/q/templates/FRBirthday.ini"},
        {"/q/t/Birthday.htm", kSpanish, "/q/t/SPrthday.htm", "/q/t/SPrthday.ini"},
        {"/q/t/ENLetter", kEnglish, "/q/t/ENLetter", "/q/t/ENLetter.ini"},
        {"/q/t.d/FRa.b.htm", 5, "/q/t.d/FRa.b.htm", "/q/t.d/FRa.b.ini"},
        {"ENx.html", kFrench, "FRx.html", "FRx.ini"},
    };
    for (const auto& c : cases) {
        // The first two characters of the file name are replaced by the language's prefix whatever
        // they were, as Birthday becoming SPrthday shows, and language 5 leaves the name alone.
        // The companion swaps the file name's last extension for .ini, or appends .ini when there
        // is none; the dot in t.d belongs to the directory.
        LanguageVariant v = MakeLanguageVariant(c.path, c.language);
        EXPECT_EQ(v.templatePath, c.variant) << c.path;
        EXPECT_EQ(v.companionPath, c.companion) << c.path;
    }
    // An empty path and a file name of one character both throw.
    EXPECT_THROW(MakeLanguageVariant("", kEnglish), LanguageVariantError);
    EXPECT_THROW(MakeLanguageVariant("/q/templates/E", kEnglish), LanguageVariantError);
}

TEST(TemplateFields, SaveAllPagesRestorePagesOneAndTwo) {
    testing::TempDir dir;
    std::string companion = dir.Write("ENa.ini", "[Template]\r\nStreet=201\r\n[Fields]\r\n1201=Main Street 5\r\n");
    EntryTable entries;
    entries.SetText(1101, "page zero");
    entries.SetText(1303, "Ana");
    // Every entry is written, so 1201, absent from the table, replaces the stored street with an
    // empty value.
    SaveTemplateFields(companion, entries);
    std::string saved = dir.Read("ENa.ini");
    EXPECT_NE(saved.find("1101=page zero\r\n"), std::string::npos);
    EXPECT_NE(saved.find("1201=\r\n"), std::string::npos);
    // 1303=Ana\r\n is 10 bytes, so an rfind at size - 10 means it is the last line of the file.
    EXPECT_EQ(saved.rfind("1303=Ana\r\n"), saved.size() - 10);

    ProfileFile(companion).WriteString("Fields", "1202", "  Springfield");
    EntryTable restored;
    restored.SetText(1101, "kept");
    restored.SetText(1205, "cleared");
    // Only the entries of pages one and two are touched. 1101 keeps its text, 1205 has no stored
    // value and is cleared, and the leading blanks of the stored 1202 are dropped on reading.
    RestoreTemplateFields(companion, restored);
    EXPECT_EQ(restored.Text(1101), "kept");
    EXPECT_EQ(restored.Text(1202), "Springfield");
    EXPECT_EQ(restored.Text(1205), "");
    EXPECT_EQ(restored.Text(1303), "Ana");

    // With no companion file, saving creates nothing and restoring changes no entry.
    SaveTemplateFields(dir.Path("missing.ini"), entries);
    EXPECT_FALSE(FileExists(dir.Path("missing.ini")));
    RestoreTemplateFields(dir.Path("missing.ini"), restored);
    EXPECT_EQ(restored.Text(1303), "Ana");
}

TEST(RecipientList, EveryLineIsARecipient) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReadRecipientList(""), Lines {});
    // \n\r counts as two line ends and so yields an empty line; a final line end adds no line.
    EXPECT_EQ(ReadRecipientList("a@x\r\nb@x\n\rc@x\r"), (Lines {"a@x", "b@x", "", "c@x"}));
    // Lines are kept whole, blanks and semicolons included; only the second of two line ends makes
    // an empty line.
    EXPECT_EQ(ReadRecipientList(" a@x ; b@x \r\n\r\n"), (Lines {" a@x ; b@x ", ""}));
}

TEST(LetterBody, ReadsAnyLineEndAndWritesCrLf) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(ReadLetterBodyLines("<p>a</p>\nb\r\nc\rd"), (Lines {"<p>a</p>", "b", "c", "d"}));
    // The s suffix keeps the NUL inside the string; reading stops at it.
    EXPECT_EQ(ReadLetterBodyLines("shown\0hidden"s), Lines {"shown"});
    EXPECT_EQ(LetterBodyBytes({}), "");
    // Every line, the last one included, ends with CRLF, and no lines give no bytes.
    EXPECT_EQ(LetterBodyBytes({"a", "", "\xE9"}), "a\r\n\r\n\xE9\r\n");

    testing::TempDir dir;
    SaveLetterBody(dir.Path("l.txt"), {"x"});
    EXPECT_EQ(LoadLetterBody(dir.Path("l.txt")), Lines {"x"});
    EXPECT_THROW(LoadLetterBody(dir.Path("none.txt")), FileReadError);
    try {
        SaveLetterBody(dir.Path("none/l.txt"), {"x"});
        ADD_FAILURE();
    } catch (const FileCreateError& e) {
        // The message names the path that could not be created.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir.Path("none/l.txt"));
    }
}

TEST(DateText, IsTwentyFourEnglishCharacters) {
    std::tm t {};
    t.tm_year = 2004 - 1900;
    // tm_mon counts from 0, so 2 is March; tm_year counts from 1900.
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_wday = 0;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    EXPECT_EQ(DateText(t), "Sun Mar 07 09:05:03 2004");
    EXPECT_EQ(DateTextNow().size(), 24u);
}

} // namespace
} // namespace quillory
