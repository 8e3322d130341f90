// Both kinds of recipient list read in the charset their file is in: byte-order marks
// dropped, UTF-16, Windows-1252 and, recognised, Shift-JIS; a file that cannot be read
// as text is refused with a sentence naming it, whole or read as it goes.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "engine/recipient_list.h"
#include "engine/recipient_list_reader.h"
#include "engine/recipient_list_text.h"
#include "temp_dir.h"

using namespace std::string_literals;

namespace quillory {
namespace {

std::string Fixture(const std::string& name) {
    auto bytes = ReadFileBytes(std::string(QUILLORY_RECIPIENT_LISTS) + "/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// The lines of a one-address-a-line list in UTF-8, read as it goes in pieces of `chunk`
// bytes, as a send reads them.
std::vector<std::string> StreamedLines(const std::string& path, std::size_t chunk) {
    RecipientListSummary summary = SummariseRecipientList(path);
    RecipientListReader reader(path, chunk);
    std::vector<std::string> lines;
    for (std::string line; reader.Next(line);) lines.push_back(ToUtf8(line, summary.charset));
    EXPECT_EQ(lines.size(), summary.lines);
    return lines;
}

struct Case {
    std::string name;
    std::string bytes;
    const char* charset;
    bool byteOrderMark;
    std::vector<std::string> lines;
};

std::vector<Case> ReadableLists() {
    return {
        {"addresses_utf8_mark.txt", Fixture("addresses_utf8_mark.txt"), "utf-8", true,
         {"anna@example.org", "bruno@example.org"}},
        {"addresses_utf16le.txt", Fixture("addresses_utf16le.txt"), "utf-16le", true,
         {"anna@example.org", "Jos\u00E9 N\u00FA\u00F1ez <jose@example.es>"}},
        {"utf16be.txt", "\xFE\xFF\0a\0@\0x\0\r\0\n\0b\0@\0x"s, "utf-16be", true, {"a@x", "b@x"}},
        // UTF-16 without its mark, as some programs write it.
        {"utf16le_unmarked.txt", "a\0@\0x\0\n\0\xE9\0@\0x\0"s, "utf-16le", false, {"a@x", "\u00E9@x"}},
        {"addresses_shift_jis.txt", Fixture("addresses_shift_jis.txt"), "cp932", false,
         {"\u5C71\u7530 \u592A\u90CE <taro@example.jp>", "\u4F50\u85E4 \u82B1\u5B50 <hanako@example.jp>",
          "\u9234\u6728 \u4E00\u90CE\uFF08\u55B6\u696D\u90E8\uFF09 <ichiro.suzuki@example.jp>",
          "\u9AD8\u6A4B \u7F8E\u54B2 \u69D8 <misaki@example.jp>"}},
        {"windows1252.txt", "Ren\xE9 <rene@example.fr>\r\nb\x81@example.org\r\n", "windows-1252", false,
         {"Ren\u00E9 <rene@example.fr>", "b\u0081@example.org"}},
    };
}

TEST(RecipientListText, EitherKindOfListIsReadInTheCharsetOfItsFile) {
    testing::TempDir dir;
    for (const Case& c : ReadableLists()) {
        SCOPED_TRACE(c.name);
        DecodedList list = DecodeRecipientList(c.bytes, c.name);
        EXPECT_EQ(list.charset.Name(), c.charset);
        EXPECT_EQ(list.byteOrderMark, c.byteOrderMark);
        EXPECT_EQ(ReadRecipientList(list.text), c.lines);
        std::string path = dir.Write(c.name, c.bytes);
        for (std::size_t chunk : {1, 2, 3, 7, 65536}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(StreamedLines(path, chunk), c.lines);
        }
    }
}

TEST(RecipientListText, AFileThatIsNotTextInAKnownCharsetIsRefusedByName) {
    struct Refused {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a@example.org\r\n\0\0\0\x01\x02garbage\r\n"s,
         "The list file \"list.txt\" holds NUL bytes, which no text has: it is not a list of addresses. "
         "Export the list as CSV or as text and choose that file."},
        {"\xEF\xBB\xBF" "caf\xE9@example.org\r\n",
         "The list file \"list.txt\" is not all UTF-8 text: some of its bytes do not read as UTF-8. It is not "
         "read, so that no address goes out wrong. Save it again from the program that wrote it, as UTF-8."},
        {"\xFF\xFE" "a\0@\0x\0\x00\xD8\n\0"s,
         "The list file \"list.txt\" is not all UTF-16 text: some of its bytes do not read as UTF-16. It is "
         "not read, so that no address goes out wrong. Save it again from the program that wrote it, as "
         "UTF-8."},
        // Too short for uchardet to tell, and its letters beyond ASCII come in pairs, as
        // in Shift-JIS, not one by one between ASCII letters as in Western text.
        {"\x8E\x52\x93\x63 \x91\xBE\x98\x59 <taro@example.jp>\r\n",
         "The list file \"list.txt\" is not UTF-8, and its letters beyond ASCII are not those of Western "
         "text either; which character set it is written in cannot be told. It is not read, so that no "
         "address goes out wrong. Save it from its program as UTF-8 and choose it again."},
    };
    testing::TempDir dir;
    for (const Refused& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        try {
            DecodeRecipientList(c.bytes, "list.txt");
            ADD_FAILURE() << "read whole";
        } catch (const RecipientListError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        std::string path = dir.Write("list.txt", c.bytes);
        try {
            StreamedLines(path, 5);
            ADD_FAILURE() << "read as it goes";
        } catch (const RecipientListError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace quillory
