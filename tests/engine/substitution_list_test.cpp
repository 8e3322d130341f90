/*
 * Checks SubstitutionList, a list of key=value lines read from companion-file bytes. Lookup finds
 * the first key that matches ignoring case, SetValue and RemoveLine edit lines and keep lookups
 * current, and Load and Save go through files in a TempDir without changing any byte. The inputs
 * mix CRLF, LF and lone-CR line ends, UTF-8 and Windows-1252 letters, a byte-order mark, a NUL
 * byte and 100,000 lines.
 */
#include <gtest/gtest.h>

#include "engine/errors.h"
#include "engine/substitution_list.h"
#include "temp_dir.h"

using namespace std::string_literals;

namespace quillory {
namespace {

TEST(SubstitutionList, LooksUpTheFirstKeyIgnoringCase) {
    SubstitutionList list;
    // CRLF, a lone LF and a lone CR each end one line, which gives 7 lines: the header, title,
    // TITLE, L1, "200=", "no equals" and "=x". The header and the line without '=' match no key,
    // and "200=" has an empty value.
    list.LoadFromBytes("[Template]\r\ntitle=Birthday\nTITLE=Second\rL1=cake.jpg\r\n200=\r\nno equals\r\n=x\r\n");
    EXPECT_EQ(list.Lookup("TITLE"), "Birthday");
    EXPECT_EQ(list.Lookup("l1"), "cake.jpg");
    EXPECT_EQ(list.Lookup("200"), "");
    EXPECT_EQ(list.Lookup("no equals"), "");
    EXPECT_EQ(list.Lookup("[Template]"), "");
    EXPECT_EQ(list.Lookup("missing"), "");
    EXPECT_EQ(list.LineCount(), 7u);

    // A second load replaces the first list; "\xC3\x91" is UTF-8 and "\xC9" is a single
    // Windows-1252 byte, and each key is looked up in lower case.
    list.LoadFromBytes("A\xC3\x91O=1201\r\n\xC9T\xC9=1202\r\n");
    EXPECT_EQ(list.Lookup("A\xC3\xB1o"), "1201") << "accented letters ignore case too";
    EXPECT_EQ(list.Lookup("\xE9t\xE9"), "1202") << "in the Windows-1252 code page as well";
    EXPECT_EQ(list.Lookup("ano"), "") << "an accent is no case";
}

TEST(SubstitutionList, SetValueUpdatesTheFirstMatchOrAppends) {
    SubstitutionList list;
    list.LoadFromBytes("a=1\r\nL1=old.jpg\r\nl1=other.jpg\r\n");
    // Two keys match "L1" ignoring case; only the first changes. "L2" has no line yet, so it is
    // appended with an empty value and a CRLF end, as the expected bytes show.
    list.SetValue("L1", "new.jpg");
    list.SetValue("L2", "");
    EXPECT_EQ(list.ToBytes(), "a=1\r\nL1=new.jpg\r\nl1=other.jpg\r\nL2=\r\n");
    EXPECT_EQ(list.Lookup("l1"), "new.jpg");
    // Index 1 counts from zero, so this removes "L1=new.jpg" and "l1=other.jpg" becomes the first
    // match.
    list.RemoveLine(1);
    EXPECT_EQ(list.Lookup("L1"), "other.jpg") << "the index follows line edits";
}

TEST(SubstitutionList, LoadAndSaveKeepEveryByte) {
    testing::TempDir dir;
    SubstitutionList list;
    // The list holds a known value before the failing load, so the test can show that a failed
    // load leaves it untouched.
    list.LoadFromBytes("old=1");
    EXPECT_THROW(list.Load(dir.Path("missing.ini")), FileReadError);
    EXPECT_EQ(list.Lookup("old"), "1") << "a failed load keeps the list";

    // The s suffix builds a std::string of the full length, so the NUL between a and b stays in
    // the bytes; a plain literal would end there.
    const std::string bytes = "\xEF\xBB\xBF" "100=Se\xC3\xB1or\r\nNUL=a\0b\r\n"s;
    list.Load(dir.Write("c.ini", bytes));
    EXPECT_EQ(list.Lookup("100"), "Se\xC3\xB1or") << "the byte-order mark is no part of the first key";
    list.Save(dir.Path("c.ini"));
    EXPECT_EQ(dir.Read("c.ini"), bytes);
    EXPECT_THROW(list.Save(dir.Path("no/such/folder.ini")), FileCreateError);
}

TEST(SubstitutionList, HandlesLargeCompanionFiles) {
    std::string bytes;
    // Each of the 100,000 lines is "keyN=N" with CRLF; the lookup asks for the last key in upper
    // case.
    for (int i = 0; i < 100'000; ++i) bytes += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    SubstitutionList list;
    list.LoadFromBytes(bytes);
    EXPECT_EQ(list.LineCount(), 100'000u);
    EXPECT_EQ(list.Lookup("KEY99999"), "99999");
}

} // namespace
} // namespace quillory
