#include <gtest/gtest.h>

#include <string>

#include "engine/errors.h"
#include "engine/profile_document.h"
#include "engine/profile_file.h"
#include "temp_dir.h"

namespace quillory {
namespace {

struct ReadCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

TEST(ProfileDocument, ReadsByTheProfileRules) {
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
    EXPECT_EQ(ProfileDocument("").ReadString("s", "k", "  default  "), "  default");
}

TEST(ProfileDocument, ReadsIntegersAndBooleans) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {{"42", 42},   {"-5", -5},    {"0x1F", 31}, {"0X10", 16}, {"", 7},   {"abc", 7},
                 {"42abc", 7}, {"3.7", 7},    {"+3", 7},    {"0x", 7},    {"0xZZ", 7}, {"99999999999", 7},
                 {" 12 ", 12}, {"\"13\"", 13}};
    for (const auto& c : cases) {
        ProfileDocument document(std::string("[s]\r\nk=") + c.value + "\r\n");
        EXPECT_EQ(document.ReadInteger("s", "k", 7), c.expected) << c.value;
    }
    EXPECT_TRUE(ProfileDocument("[s]\r\nb=2").ReadBool("s", "b", false));
    EXPECT_FALSE(ProfileDocument("[s]\r\nb=0").ReadBool("s", "b", true));
    EXPECT_TRUE(ProfileDocument("[s]\r\nb=yes").ReadBool("s", "b", true));
}

struct WriteCase {
    const char* what;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

TEST(ProfileDocument, WritesByTheProfileRules) {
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
    EXPECT_EQ(document.Bytes(),
              "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n"
              "[App3]\r\nkey5=string5\r\n");
}

TEST(ProfileDocument, ErasesTheFirstMatchingSectionWhole) {
    ProfileDocument document("[a]\r\nx=1\r\n[T]\r\n;c\r\nlonely\r\nk=v\r\n[b]\r\ny=2\r\n[t]\r\nz=3\r\n");
    EXPECT_TRUE(document.EraseSection("t"));
    EXPECT_EQ(document.Bytes(), "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[t]\r\nz=3\r\n");
    EXPECT_FALSE(document.EraseSection("missing"));
}

TEST(ProfileFile, WritesAtomicallyAndReportsFailure) {
    testing::TempDir dir;
    ProfileFile settings(dir.Path("qlr.ini"));
    EXPECT_EQ(settings.ReadInteger("Panel", "Active", 4), 4);
    settings.EraseSection("Templates");
    EXPECT_FALSE(FileExists(dir.Path("qlr.ini"))) << "erasing does not create the file";

    settings.WriteInteger("Panel", "Active", 2);
    settings.WriteBool("Preferences", "Pips", true);
    EXPECT_EQ(settings.ReadInteger("panel", "active", 4), 2) << "a value written is seen by the next read";
    EXPECT_EQ(dir.Read("qlr.ini"), "[Panel]\r\nActive=2\r\n[Preferences]\r\nPips=1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1)
        << "no temporary file is left";

    ProfileFile unwritable(dir.Path("missing/qlr.ini"));
    try {
        unwritable.WriteString("s", "k", "v");
        ADD_FAILURE() << "no error";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.Path("missing/qlr.ini"));
    }
}

} // namespace
} // namespace quillory
