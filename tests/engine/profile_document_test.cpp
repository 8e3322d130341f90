/*
 * Checks ProfileDocument, an in-memory settings file of [section] headers and key=value lines, and
 * ProfileFile, which reads and writes one on disk. Reads follow fixed rules: names are trimmed and
 * compared without case, the first section and first key win, and anything missing gives the
 * default. Writes change as few bytes as they can, keep key spelling and other line ends, and
 * place new keys and sections predictably. Several edits on one document see one another, and text
 * values follow the charset the file already uses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/profile_document.h"
#include "engine/profile_file.h"
#include "temp_dir.h"

namespace quillory {
namespace {

// One lookup: the file's bytes, the section and key asked for, and the value expected, with
// "default" as the fallback.
struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(ProfileDocument, ReadsByTheProfileRules) {
    // A header name ends at its last ], and mysec does not find [my sec]. An unclosed header line
    // is skipped without leaving the current section, and only a matching pair of quotes at both
    // ends is stripped. Only a line starting with ; is a comment, a key above the first header
    // belongs to no section, and a leading byte-order mark is ignored.
    const ReadCase cases[] = {
        // lines and their ends
        {"[s]\rk=cr\r", "s", "k", "cr"},
        {"[s]\nk=lf", "s", "k", "lf"},
        {" \t[s]\x1a\r\n\r\n\v k=v \f\r\n", "s", "k", "v"},
        // section headers
        {"[ section1 ]\r\nk=1", "section1", "k", "1"},
        {"[s]] trailing\r\nk=1", "s]", "k", "1"},
        {"[my sec]\r\nk=1", "mysec", "k", "default"},
        {"[s]\r\n[no close\r\nk=1", "s", "k", "1"},
        {"[s]\r\n[no close\r\n", "s", "[no close", "default"},
        // keys and values
        {"[s]\r\n  name1  =  val 1  ", "s", "name1", "val 1"},
        {"[s]\r\na=b=c", "s", "a", "b=c"},
        {"[s]\r\nname2=", "s", "name2", ""},
        // quotes
        {"[s]\r\nk=\"val2\"", "s", "k", "val2"},
        {"[s]\r\nk=\" x \"", "s", "k", " x "},
        {"[s]\r\nk='a b'", "s", "k", "a b"},
        {"[s]\r\nk=\"a\"b\"", "s", "k", "a\"b"},
        {"[s]\r\nk=\"\"", "s", "k", ""},
        {"[s]\r\nk=\"abc'", "s", "k", "\"abc'"},
        {"[s]\r\nk=\"", "s", "k", "\""},
        // comments
        {"[s]\r\n ;k=1\r\nk=2", "s", "k", "2"},
        {"[s]\r\n#x=1", "s", "#x", "1"},
        {"[s]\r\nk=v ; c", "s", "k", "v ; c"},
        // lines without =
        {"[s]\r\nlonely", "s", "lonely", "default"},
        // duplicates: first section, first key
        {"[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\nj=4", "a", "k", "1"},
        {"[a]\r\nk=1\r\nk=2\r\n[a]\r\nk=3\r\nj=4", "a", "j", "default"},
        // case and trimmed arguments
        {"[Sec]\r\nKey=1", " sEC ", " kEY\t", "1"},
        // missing things give the default
        {"", "s", "k", "default"},
        {"[s]\r\nk=1", "t", "k", "default"},
        {"[s]\r\nk=1", "", "k", "default"},
        {"[s]\r\n=1", "s", "", "default"},
        {"k=1\r\n[s]", "s", "k", "default"},
        // byte-order mark
        {"\xEF\xBB\xBF[s]\r\nk=1", "s", "k", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileDocument(c.file).ReadString(c.section, c.key, "default"), c.expected)
            << "file: " << c.file << " / " << c.section << " / " << c.key;
    // The default comes back with its trailing blanks dropped and its leading ones kept.
    EXPECT_EQ(ProfileDocument("").ReadString("s", "k", "  default  "), "  default");
}

TEST(ProfileDocument, ReadsIntegersAndBooleans) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"42", 42},   {"-5", -5},    {"0x1F", 31}, {"0X10", 16}, {"", 7},   {"abc", 7},
                 {"42abc", 7}, {"3.7", 7},    {"+3", 7},    {"0x", 7},    {"0xZZ", 7}, {"99999999999", 7},
                 {" 12 ", 12}, {"\"13\"", 13}};
    // Decimal and 0x or 0X hex are accepted, with blanks or quotes around them. A + sign, a
    // fraction, trailing letters, a bare 0x or a value beyond int range gives the default, here 7.
    for (const auto& c : cases) {
        ProfileDocument document(std::string("[s]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(document.ReadInteger("s", "k", 7), c.expected) << c.value;
    }
    // Any non-zero number reads as true and 0 as false.
    EXPECT_TRUE(ProfileDocument("[s]\r\nb=2").ReadBool("s", "b", false));
    EXPECT_FALSE(ProfileDocument("[s]\r\nb=0").ReadBool("s", "b", true));
    EXPECT_TRUE(ProfileDocument("[s]\r\nb=yes").ReadBool("s", "b", true));
}

// One write: a description, the bytes before, the write's arguments and the bytes expected after.
struct WriteCase {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(ProfileDocument, WritesByTheProfileRules) {
    // A rewritten line becomes key=value with CRLF and no blanks around =. New keys go after the
    // section's last non-blank line, with comments counting as non-blank. New sections go at the
    // end, after a CRLF is added to an unterminated last line. Each CR and LF in a value becomes a
    // blank, so the value stays on its line, and an unchanged value leaves every byte alone.
    const WriteCase cases[] = {
        {"replace in place, key spelling and other bytes kept", "[S]\nKEY = old \n; note\r\nz=1",
         "s", "key", "new", "[S]\nKEY=new\r\n; note\r\nz=1"},
        {"leading blanks of the value dropped, no quotes added", "[s]\r\nk=\"q\"\r\n", "s", "k", "  a b",
         "[s]\r\nk=a b\r\n"},
        {"same value changes nothing", "[s]\nk=v\n", "s", "k", "v", "[s]\nk=v\n"},
        {"new key after the last non-blank line of the section",
         "[a]\r\nx=1\r\n;c\r\n\r\n[b]\r\ny=2\r\n", "a", "k", "v",
         "[a]\r\nx=1\r\n;c\r\nk=v\r\n\r\n[b]\r\ny=2\r\n"},
        {"new key in the first of two sections", "[a]\r\nx=1\r\n[a]\r\n", "A", "k", "v",
         "[a]\r\nx=1\r\nk=v\r\n[a]\r\n"},
        {"new key after a last line without line end", "[a]\r\nx=1", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
        {"new section at the end", "[a]\r\nx=1\r\n\r\n", "b", "k", "v", "[a]\r\nx=1\r\n\r\n[b]\r\nk=v\r\n"},
        {"new section after a line without line end", "[a]\r\nx=1", "b", "k", "v",
         "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"empty value on an empty file", "", "App", "key", "", "[App]\r\nkey=\r\n"},
        {"line breaks inside a value stay on one line", "", "s", "k", "a\r\n[evil]\nb",
         "[s]\r\nk=a  [evil] b\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF", "s", "k", "v", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        ProfileDocument document(c.before);
        document.WriteString(c.section, c.key, c.value);
        // Bytes gives the whole document after the write, compared byte for byte.
        EXPECT_EQ(document.Bytes(), c.after) << c.what;
    }
}

TEST(ProfileDocument, FiveWritesMakeTheClassicFile) {
    ProfileDocument document;
    document.WriteString("App1", "key1", "string1");
    document.WriteString("App1", "key2", "string2");
    document.WriteString("App1", "key3", "string3");
    document.WriteString("App2", "key4", "string4");
    document.WriteString("App3", "key5", "string5");
    // Each write to an existing section is appended to it, and each new section goes after the
    // last one.
    EXPECT_EQ(document.Bytes(),
              "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n"
              "[App3]\r\nkey5=string5\r\n");
}

TEST(ProfileDocument, ErasesTheFirstMatchingSectionWhole) {
    // The matching [T] is erased together with its comment and its keyless line, up to the next
    // header; the later [t] stays.
    ProfileDocument document("[a]\r\nx=1\r\n[T]\r\n;c\r\nlonely\r\nk=v\r\n[b]\r\ny=2\r\n[t]\r\nz=3\r\n");
    EXPECT_TRUE(document.EraseSection("t"));
    EXPECT_EQ(document.Bytes(), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[t]\r\nz=3\r\n");
    EXPECT_FALSE(document.EraseSection("missing"));
}

// One document takes all reads and writes of an operation: each edit must see the
// ones before it, whatever they did to the sections and keys.
TEST(ProfileDocument, EditsOfOneOperationSeeEachOther) {
    // One edit: a write, or, when key is nullptr, an erase of the section.
    struct Step {
        const char* section;
        const char* key;    // nullptr: erase the section
        const char* value;
    };
    struct Case {
        const char* what;
        const char* before;
        std::vector<Step> steps;
        const char* after;
    } cases[] = {
        {"a key added, then written again", "[a]\r\n", {{"a", "k", "1"}, {"A", "K", "2"}}, "[a]\r\nk=2\r\n"},
        {"a section added, then given a second key", "x=0", {{"b", "x", "1"}, {"B", "y", "2"}},
         "x=0\r\n[b]\r\nx=1\r\ny=2\r\n"},
        {"keys added above trailing blank lines", "[a]\r\nx=1\r\n\r\n\r\n[b]", {{"a", "k", "1"}, {"a", "j", "2"}},
         "[a]\r\nx=1\r\nk=1\r\nj=2\r\n\r\n\r\n[b]"},
        {"after erasing the first of two sections the second one serves",
         "[a]\r\nz=1\r\n[b]\r\n[a]\r\nz=3\r\n", {{"a", nullptr, nullptr}, {"a", "z", "4"}, {"a", "n", "5"}},
         "[b]\r\n[a]\r\nz=4\r\nn=5\r\n"},
        {"an erased section comes back at the end", "[a]\r\nk=1\r\n[b]\r\nj=2",
         {{"a", nullptr, nullptr}, {"a", "k", "3"}}, "[b]\r\nj=2\r\n[a]\r\nk=3\r\n"},
        {"a rewritten key keeps its place among later additions", "[a]\r\n  k = old\r\nm=1\r\n",
         {{"a", "k", "new"}, {"a", "n", "2"}, {"a", "k", "newer"}}, "[a]\r\n  k=newer\r\nm=1\r\nn=2\r\n"},
    };
    // In these cases, a key added and then rewritten in other case stays one line, and keys added
    // above trailing blank lines keep their order. Erasing the first of two same-named sections
    // lets the second one serve, and an erased section that is written again returns at the end.
    for (const auto& c : cases) {
        ProfileDocument document(c.before);
        for (const Step& step : c.steps) {
            if (!step.key) {
                document.EraseSection(step.section);
                continue;
            }
            document.WriteString(step.section, step.key, step.value);
            // Each write is checked by a read right away, before the next step.
            EXPECT_EQ(document.ReadString(step.section, step.key, "missing"), step.value) << c.what;
        }
        EXPECT_EQ(document.Bytes(), c.after) << c.what;
    }
}

TEST(ProfileDocument, ManyKeysInOneSectionStayFindable) {
    // 5000 keys in one section, plus a second KEY17 at the end; lookups ignore case.
    std::string bytes = "[Big]\r\n";
    for (int n = 0; n < 5000; ++n) bytes += "Key" + std::to_string(n) + "=" + std::to_string(n) + "\r\n";
    bytes += "KEY17=duplicate\r\n";
    ProfileDocument document(bytes);
    EXPECT_EQ(document.ReadInteger("big", "key4999", -1), 4999);
    EXPECT_EQ(document.ReadString("big", "key17", ""), "17") << "the first of two keys wins";
    // The 5000 new keys land after the last line, the duplicate KEY17, in the order written.
    for (int n = 0; n < 5000; ++n) document.WriteInteger("Big", "New" + std::to_string(n), n);
    document.WriteString("Big", "Key2500", "changed");
    for (int n = 0; n < 5000; n += 499) {
        EXPECT_EQ(document.ReadInteger("Big", "new" + std::to_string(n), -1), n);
        EXPECT_EQ(document.ReadInteger("Big", "key" + std::to_string(n), -1), n == 2500 ? -1 : n);
    }
    // Key2500 is rewritten in place, so its neighbour Key2501 still follows it.
    EXPECT_NE(document.Bytes().find("\r\nKey2500=changed\r\nKey2501=2501\r\n"), std::string::npos);
    EXPECT_NE(document.Bytes().find("\r\nKEY17=duplicate\r\nNew0=0\r\nNew1=1\r\n"), std::string::npos);
    EXPECT_TRUE(document.Bytes().ends_with("\r\nNew4999=4999\r\n"));
}

// Values are text in the file's own charset: an old Windows-1252 file stays so, and is
// turned into UTF-8 as a whole the first time a text needs it.
TEST(ProfileDocument, TextKeepsTheCharsetOfTheFile) {
    // The document is detected as Windows-1252, and ReadText and FindText return its values as
    // UTF-8.
    ProfileDocument old("[Fields]\r\n1101=Jos\xE9\r\n[Templates]\r\nMRU0=ENBeta.htm;Cumplea\xF1os;ni\xF1o\r\n");
    EXPECT_EQ(old.TextCharset(), Charset::Windows1252);
    EXPECT_EQ(old.ReadText("Fields", "1101", ""), "Jos\xC3\xA9");
    EXPECT_EQ(old.FindText("Templates", "MRU0"), "ENBeta.htm;Cumplea\xC3\xB1os;ni\xC3\xB1o");
    EXPECT_FALSE(old.WriteText("Fields", "1101", "Jos\xC3\xA9")) << "the same text is the same bytes";
    // A text that Windows-1252 can hold is stored as Windows-1252 bytes; WriteText returns true
    // because the bytes changed.
    EXPECT_TRUE(old.WriteText("Fields", "1102", "5 \xE2\x82\xAC \xC5\x93uvre"));  // € and œ are Windows-1252
    EXPECT_EQ(old.Bytes(),
              "[Fields]\r\n1101=Jos\xE9\r\n1102=5 \x80 \x9Cuvre\r\n[Templates]\r\nMRU0=ENBeta.htm;Cumplea\xF1os;ni\xF1o\r\n");

    EXPECT_TRUE(old.WriteText("Fields", "1103", "\xC5\x81\xC3\xB3""d\xC5\xBA"));  // Łódź has no Windows-1252 form
    // After the whole-document conversion every earlier value, the MRU0 row included, is UTF-8.
    EXPECT_EQ(old.TextCharset(), Charset::Utf8);
    EXPECT_EQ(old.Bytes(), "[Fields]\r\n1101=Jos\xC3\xA9\r\n1102=5 \xE2\x82\xAC \xC5\x93uvre\r\n"
                           "1103=\xC5\x81\xC3\xB3""d\xC5\xBA\r\n[Templates]\r\nMRU0=ENBeta.htm;Cumplea\xC3\xB1os;ni\xC3\xB1o\r\n");
    ProfileDocument reread(old.Bytes());
    EXPECT_EQ(reread.ReadText("Fields", "1101", ""), "Jos\xC3\xA9");
    // Read again, the document is UTF-8, so the same text matches its bytes and the write reports
    // no change.
    EXPECT_FALSE(reread.WriteText("Fields", "1103", "\xC5\x81\xC3\xB3""d\xC5\xBA"));

    ProfileDocument marked("\xEF\xBB\xBF[s]\r\nk=\xE9\r\n");
    // Writing text that needs UTF-8 converts the existing value as well.
    marked.WriteText("s", "j", "\xE2\x98\x83");
    EXPECT_EQ(marked.Bytes(), "\xEF\xBB\xBF[s]\r\nk=\xC3\xA9\r\nj=\xE2\x98\x83\r\n") << "the byte-order mark stays";
}

TEST(ProfileFile, WritesAtomicallyAndReportsFailure) {
    testing::TempDir dir;
    // A missing file reads as empty and gives defaults.
    ProfileFile settings(dir.Path("qlr.ini"));
    EXPECT_EQ(settings.ReadInteger("Panel", "Active", 4), 4);
    settings.EraseSection("Templates");
    EXPECT_FALSE(FileExists(dir.Path("qlr.ini"))) << "erasing does not create the file";

    settings.WriteInteger("Panel", "Active", 2);
    settings.WriteBool("Preferences", "Pips", true);
    // Names match without case when the values are read back.
    EXPECT_EQ(settings.ReadInteger("panel", "active", 4), 2) << "a value written is seen by the next read";
    EXPECT_EQ(dir.Read("qlr.ini"), "[Panel]\r\nActive=2\r\n[Preferences]\r\nPips=1\r\n");
    // Afterwards the directory holds only qlr.ini, so any temporary file used for the write is
    // gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1)
        << "no temporary file is left";

    ProfileFile unwritable(dir.Path("missing/qlr.ini"));
    try {
        // The directory does not exist, so the write throws a ProfileWriteError that names the
        // path.
        unwritable.WriteString("s", "k", "v");
        ADD_FAILURE() << "no error";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.Path("missing/qlr.ini"));
    }
}

} // namespace
} // namespace quillory
