/*
 * These tests check that the streaming recipient list reader gives the same lines as the
 * whole-file reader, and that the one-pass summary agrees with charset detection on the whole
 * buffer. Each case is written into a temporary directory and read back with several chunk sizes,
 * so chunk boundaries fall inside CR LF pairs and long lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/recipient_list.h"
#include "engine/recipient_list_reader.h"
#include "temp_dir.h"

using namespace std::string_literals;

namespace quillory {
namespace {

// Reads the file to the end, checking after each line that LineNumber equals the number of lines
// given so far.
std::vector<std::string> ReadAllLines(const std::string& path, std::size_t chunkSize) {
    RecipientListReader reader(path, chunkSize);
    std::vector<std::string> lines;
    for (std::string line; reader.Next(line);) {
        lines.push_back(line);
        EXPECT_EQ(reader.LineNumber(), lines.size());
    }
    return lines;
}

// Read a piece at a time, a list gives the lines it gives when read whole, wherever the
// pieces cut it: inside a CR LF above all.
TEST(RecipientListReaderTest, GivesTheLinesOfTheWholeFileWhateverTheChunkSize) {
    // The cases cover an empty file, a missing final line end, a lone CR, a lone LF, CR LF pairs,
    // empty lines, a line longer than most chunk sizes, and an embedded NUL byte, which the s
    // suffix keeps inside the string.
    const std::string files[] = {
        "",
        "ana@example.org",
        "ana@example.org\r\n",
        "ana@example.org\r\nbob@example.org\r\n",
        "ana@example.org\rbob@example.org\nchloe@example.org",
        "\r\n\r\n",
        "\r\r\n\n\r",
        "a\r\nb\r\n\r\nd  \r\n;e,f\r",
        std::string(200, 'x') + "\r\n" + std::string(3, 'y'),
        "nul\0inside\r\nnext"s,
    };
    testing::TempDir dir;
    for (const std::string& bytes : files) {
        std::string path = dir.Write("list.txt", bytes);
        // A chunk size of 1 splits every CR LF pair, while 65536 reads each file in one piece.
        for (std::size_t chunk : {1, 2, 3, 7, 64, 65536}) {
            SCOPED_TRACE(::testing::PrintToString(bytes) + " in chunks of " + std::to_string(chunk));
            EXPECT_EQ(ReadAllLines(path, chunk), ReadRecipientList(bytes));
        }
    }
}

TEST(RecipientListReaderTest, SummaryCountsLinesAndFindsTheCharsetOfTheWholeFile) {
    struct Case {
        std::string bytes;
        std::size_t lines;
        Charset charset;
    } cases[] = {
        {"", 0, Charset::Utf8},
        {"ana@example.org\r\n", 1, Charset::Utf8},
        {"jos\xC3\xA9@example.org\r\nana@example.org\n\n", 3, Charset::Utf8},
        {"ana@example.org\r\njos\xE9@example.org", 2, Charset::Windows1252},
        // A sequence cut by a line end is not UTF-8, even when its bytes would be.
        {"jos\xC3\n\xA9", 2, Charset::Windows1252},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // The summary reads the file itself, yet its result must match DetectTextCharset run on
        // the whole buffer.
        RecipientListSummary summary = SummariseRecipientList(dir.Write("list.txt", c.bytes));
        EXPECT_EQ(summary.lines, c.lines);
        EXPECT_EQ(CharsetName(summary.charset), CharsetName(c.charset));
        EXPECT_EQ(CharsetName(summary.charset), CharsetName(DetectTextCharset(c.bytes)));
    }
}

TEST(RecipientListReaderTest, AMissingFileIsAReadError) {
    testing::TempDir dir;
    // The constructor opens the file at once, so a missing path throws before any call to Next.
    EXPECT_THROW(RecipientListReader(dir.Path("missing.txt")), FileReadError);
}

} // namespace
} // namespace quillory
