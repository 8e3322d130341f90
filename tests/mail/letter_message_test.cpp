/*
 * Tests for ComposeLetterMessage, which reads a letter's HTML from a file (or takes it in memory),
 * splits it into lines, and points each local picture source to a cid: reference. Each picture
 * that may travel becomes a PicturePart; the others become LeftOutPicture entries. Content ids are
 * the first three characters of the file name followed by the tick divided by ten. The fixture
 * writes each letter to one temp file and scripts the tick. Picture options (template folder,
 * chosen files, content check, shared verdict map) decide which files travel and whether each file
 * is judged only once across several messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "mail/letter_message.h"
#include "temp_dir.h"

namespace quillory::mail {

// Lets googletest print a PicturePart in failure messages as its four fields. It sits in the mail
// namespace so argument-dependent lookup finds it next to the type.
void PrintTo(const PicturePart& p, std::ostream* out) {
    *out << "{" << p.storedPath << " | " << p.fileName << " | " << p.contentType << " | " << p.contentId
         << "}";
}

namespace {

class ComposeLetterMessageTest : public ::testing::Test {
protected:
    // Each call writes the letter again as temp0001.htm in the same folder, replacing the previous
    // one. The request holds to, from, subject, letter path, charset, tick source and default
    // picture options.
    LetterMessage Compose(const std::string& letter) {
        // The tick source captures this, so every read goes through NextTick and is counted.
        LetterMessageRequest request{"ana@example.org",
                                     "me@example.org",
                                     "Hello",
                                     dir.Write("temp0001.htm", letter),
                                     "utf-8",
                                     [this] { return NextTick(); },
                                     {}};
        return ComposeLetterMessage(request);
    }
    // The count goes up before indexing, so the n-th read returns ticks[n-1] when ticks are
    // scripted.
    std::uint32_t NextTick() {
        ++tickReads;
        // 123456 / 10 = 12345, the digits that end every expected id in the table test.
        return ticks.empty() ? 123456 : ticks[tickReads - 1];
    }

    testing::TempDir dir;
    std::vector<std::uint32_t> ticks;  // empty: always 123456, so ids end in 12345
    size_t tickReads = 0;
};

// Each case gives a letter, its expected lines and its expected parts. Lines lose their CR/LF
// endings. Parts come in order of first appearance, and a repeated file name (ignoring case and
// folder) reuses the first part's id. When two different names share a prefix, the later ones
// count up from the tick: pho12345, pho12346, pho12347. Spaces and each byte of a non-ASCII letter
// become _ in the id. The content type is "image/" plus the name's extension, empty when the name
// has none.
TEST_F(ComposeLetterMessageTest, LinksPicturesAndCollectsTheirParts) {
    struct Case {
        const char* what;
        std::string letter;
        std::vector<std::string> lines;
        std::vector<PicturePart> pictures;
    } cases[] = {
        {"no picture", "<p>Hi</p>\r\n", {"<p>Hi</p>"}, {}},
        {"one picture; the space letter assembly writes after the path is dropped",
         "<img src=\"/pics/dog.jpg \" width=\"100\">",
         {"<img src=\"cid:dog12345\" width=\"100\">"},
         {{"/pics/dog.jpg", "dog.jpg", "image/jpg", "dog12345"}}},
        {"the same picture on three lines is one part",
         "<img src=\"/p/dog.jpg \">\n<p>x</p>\n<img src=\"/p/dog.jpg \">\n<img src=\"/p/dog.jpg \">\n",
         {"<img src=\"cid:dog12345\">", "<p>x</p>", "<img src=\"cid:dog12345\">",
          "<img src=\"cid:dog12345\">"},
         {{"/p/dog.jpg", "dog.jpg", "image/jpg", "dog12345"}}},
        {"a file name already sent, from another folder or in other letter case, is taken as the same",
         "<img src=\"/a/Dog.JPG \">\n<img src=\"/b/dog.jpg \">\n<img src=\"/a/DOG.jpg \">\n",
         {"<img src=\"cid:Dog12345\">", "<img src=\"cid:Dog12345\">", "<img src=\"cid:Dog12345\">"},
         {{"/a/Dog.JPG", "Dog.JPG", "image/JPG", "Dog12345"}}},
        {"no extension, or a dot only in the folder, gives image/",
         "<img src=\"/p/photo \">\n<img src=\"/p.d/scan \">\n",
         {"<img src=\"cid:pho12345\">", "<img src=\"cid:sca12345\">"},
         {{"/p/photo", "photo", "image/", "pho12345"}, {"/p.d/scan", "scan", "image/", "sca12345"}}},
        {"names shorter than three characters, dots count as characters",
         "<img src=\"ab \">\n<img src=\"/p/x.png \">\n",
         {"<img src=\"cid:ab12345\">", "<img src=\"cid:x.p12345\">"},
         {{"ab", "ab", "image/", "ab12345"}, {"/p/x.png", "x.png", "image/png", "x.p12345"}}},
        {"spaces within the path stay; trailing ones go; a space cannot stand in a content id",
         "<img src=\"/my pics/my dog.gif   \">",
         {"<img src=\"cid:my_12345\">"},
         {{"/my pics/my dog.gif", "my dog.gif", "image/gif", "my_12345"}}},
        {"non-ASCII letters of the name become _ in the content id",
         "<img src=\"/p/\xC3\xA9t\xC3\xA9.jpg \">",
         {"<img src=\"cid:_t_12345\">"},
         {{"/p/\xC3\xA9t\xC3\xA9.jpg", "\xC3\xA9t\xC3\xA9.jpg", "image/jpg", "_t_12345"}}},
        {"the picture tag's own source is taken, whatever quoted value stands before it",
         "<td width=\"110\"><img src=\"/p/dog.jpg \" width=\"100\"></td>",
         {"<td width=\"110\"><img src=\"cid:dog12345\" width=\"100\"></td>"},
         {{"/p/dog.jpg", "dog.jpg", "image/jpg", "dog12345"}}},
        {"only the source is rewritten, not the same text elsewhere on the line",
         "dog.jpg <img src=\"dog.jpg\">",
         {"dog.jpg <img src=\"cid:dog12345\">"},
         {{"dog.jpg", "dog.jpg", "image/jpg", "dog12345"}}},
        {"every picture of a line travels, whatever stands between them",
         "<td><img src=\"/p/flower.jpg \" width=\"100\">&nbsp;<img src=\"/p/heart.bmp \" width=\"64\"></td>",
         {"<td><img src=\"cid:flo12345\" width=\"100\">&nbsp;<img src=\"cid:hea12345\" width=\"64\"></td>"},
         {{"/p/flower.jpg", "flower.jpg", "image/jpg", "flo12345"},
          {"/p/heart.bmp", "heart.bmp", "image/bmp", "hea12345"}}},
        {"tags and attributes in any case, any quotes, over several lines",
         "<IMG SRC=\"/p/a.gif\">\n<img  alt=x src='/p/b.gif'>\n<img\nsrc=/p/c.gif>\n<img src=\"/p/d.gif\"/>",
         {"<IMG SRC=\"cid:a.g12345\">", "<img  alt=x src='cid:b.g12345'>", "<img", "src=cid:c.g12345>",
          "<img src=\"cid:d.g12345\"/>"},
         {{"/p/a.gif", "a.gif", "image/gif", "a.g12345"},
          {"/p/b.gif", "b.gif", "image/gif", "b.g12345"},
          {"/p/c.gif", "c.gif", "image/gif", "c.g12345"},
          {"/p/d.gif", "d.gif", "image/gif", "d.g12345"}}},
        {"pictures on the web, already linked or written out stay as they are",
         "<img src=\"https://example.org/a.gif\"><img src=\"cid:x1\"><img "
         "src=\"data:image/gif;base64,R0lG\">",
         {"<img src=\"https://example.org/a.gif\"><img src=\"cid:x1\"><img "
          "src=\"data:image/gif;base64,R0lG\">"},
         {}},
        {"a file: address and character references name the file they spell",
         "<img src=\"file:///p/my%20dog.jpg\"><img src=\"/p/caf&#233;&amp;co.png\">",
         {"<img src=\"cid:my_12345\"><img src=\"cid:caf12345\">"},
         {{"/p/my dog.jpg", "my dog.jpg", "image/jpg", "my_12345"},
          {"/p/caf\xC3\xA9&co.png", "caf\xC3\xA9&co.png", "image/png", "caf12345"}}},
        {"other tags' sources and words that merely begin with img are no pictures",
         "<script src=\"/p/a.js\"></script><imgx src=\"/p/b.gif\">",
         {"<script src=\"/p/a.js\"></script><imgx src=\"/p/b.gif\">"},
         {}},
        {"an empty picture slot is left alone",
         "<img src=\" \" width=\"0\">",
         {"<img src=\" \" width=\"0\">"},
         {}},
        {"different pictures with one prefix and tick get different ids",
         "<img src=\"/p/photo1.jpg \">\n<img src=\"/p/photo2.jpg \">\n<img src=\"/p/PHOTO1.jpg \">\n"
         "<img src=\"/p/phone.png \">\n",
         {"<img src=\"cid:pho12345\">", "<img src=\"cid:pho12346\">", "<img src=\"cid:pho12345\">",
          "<img src=\"cid:pho12347\">"},
         {{"/p/photo1.jpg", "photo1.jpg", "image/jpg", "pho12345"},
          {"/p/photo2.jpg", "photo2.jpg", "image/jpg", "pho12346"},
          {"/p/phone.png", "phone.png", "image/png", "pho12347"}}},
        {"lines end at CR LF, CR or LF", "a\r\nb\rc\nd", {"a", "b", "c", "d"}, {}},
    };
    // Every case runs with the ticks left empty, so each new picture reads 123456. The case's
    // description is added to any failure message.
    for (const auto& c : cases) {
        LetterMessage message = Compose(c.letter);
        EXPECT_EQ(message.htmlLines, c.lines) << c.what;
        EXPECT_EQ(message.pictures, c.pictures) << c.what;
    }
}

// The first new picture, a.gif, reads 1009, which gives 100 and the id "a.g100". A.GIF matches
// a.gif by name, so it reads no tick. bee.gif reads 2019, which gives 201. The third tick is never
// read, so the count is 2.
TEST_F(ComposeLetterMessageTest, ReadsTheTickOncePerNewPictureAndDividesItByTen) {
    ticks = {1009, 2019, 3029};
    LetterMessage message = Compose("<img src=\"a.gif\">\n<img src=\"A.GIF\">\n<img src=\"bee.gif\">\n");
    EXPECT_EQ(tickReads, 2u);
    ASSERT_EQ(message.pictures.size(), 2u);
    EXPECT_EQ(message.pictures[0].contentId, "a.g100");
    EXPECT_EQ(message.pictures[1].contentId, "bee201");
}

// A template or companion file can name any file; only pictures of the template's
// folder and the person's own choices travel, and no local path is left in the letter.
TEST_F(ComposeLetterMessageTest, SendsOnlyPicturesOfTheTemplatesFolderOrChosenByThePerson) {
    // The picture check here only looks for a "PNG" prefix, so notes.png fails on content. The
    // secret would pass that check, so leaving it out depends on where it lies, not on what it
    // holds. The same goes for the symlink inside templates and the ".." path, which both resolve
    // into private.
    std::filesystem::create_directories(dir.Path("templates"));
    std::filesystem::create_directories(dir.Path("private"));
    std::string cake = dir.Write("templates/cake.png", "PNG cake");
    std::string notes = dir.Write("templates/notes.png", "plain words");
    std::string secret = dir.Write("private/id_key", "PNG-looking secret");
    std::string mine = dir.Write("private/mine.png", "PNG mine");
    std::filesystem::create_symlink(secret, dir.Path("templates/link.png"));
    std::string climbing = dir.Path("templates") + "/../private/id_key";
    // Most sources carry a trailing space, but the secret's does not. The bare "cake.png" at the
    // end is not a path into any folder, yet it still gets cake's id because its file name matches
    // the part already sent.
    std::string letter = "<img src=\"" + cake + " \"><img src=\"" + notes + " \">\n<img src=\"" +
                         dir.Path("templates/link.png") + " \"> <img src=\"" + climbing +
                         " \">\n<img src=\"" + mine + " \"><img src=\"" + secret +
                         "\"><img src=\"cake.png\">\n";
    LetterMessageRequest request{
        "ana@example.org", "me@example.org",       "Hello", dir.Write("temp0001.htm", letter),
        "utf-8",           [] { return 123456u; }, {}};
    request.pictures.templateFolder = dir.Path("templates");
    request.pictures.chosenFiles = {mine};
    request.pictures.decodesAsPicture = [](std::string_view bytes) { return bytes.starts_with("PNG"); };

    LetterMessage message = ComposeLetterMessage(request);

    // Parts and left-out entries both follow the order of appearance in the letter. Each left-out
    // entry keeps the source as written and a reason, and its src is emptied in the lines, so no
    // local path stays in the letter.
    std::vector<PicturePart> sent{{cake, "cake.png", "image/png", "cak12345"},
                                  {mine, "mine.png", "image/png", "min12345"}};
    EXPECT_EQ(message.pictures, sent);
    std::vector<LeftOutPicture> leftOut{
        {notes, "is not a picture"},
        {dir.Path("templates/link.png"), "lies outside the template's folder"},
        {climbing, "lies outside the template's folder"},
        {secret, "lies outside the template's folder"}};
    EXPECT_EQ(message.leftOut, leftOut);
    std::vector<std::string> lines{"<img src=\"cid:cak12345\"><img src=\"\">",
                                   "<img src=\"\"> <img src=\"\">",
                                   "<img src=\"cid:min12345\"><img src=\"\"><img src=\"cid:cak12345\">"};
    EXPECT_EQ(message.htmlLines, lines);
}

// The file name on disk is UTF-8, while the letter spells it in windows-1252 (a single byte for
// é). The picture is found only if the source is converted to UTF-8 before the file system is
// asked. The plain text comes out in UTF-8 as well.
TEST_F(ComposeLetterMessageTest, PictureNamesOfAWindows1252LetterAreFileSystemNames) {
    std::string cafe = dir.Write("caf\xC3\xA9.png", "PNG");
    std::string letter = "<p>Caf\xE9</p><img src=\"" + dir.Path("caf\xE9.png") + " \">";
    LetterMessageRequest request{
        "a@b", "c@d", "", dir.Write("temp0001.htm", letter), "windows-1252", [] { return 123456u; }, {}};
    LetterMessage message = ComposeLetterMessage(request);
    ASSERT_EQ(message.pictures.size(), 1u);
    EXPECT_EQ(message.pictures[0].storedPath, cafe);
    EXPECT_EQ(message.pictures[0].fileName, "caf\xC3\xA9.png");
    EXPECT_EQ(message.plainText, "Caf\xC3\xA9\n");
}

// The texts are compared exactly: the spaces around the recipient stay, and the UTF-8 subject is
// not converted even though the charset is windows-1252. No tick source is given, which works here
// because the letter has no picture.
TEST_F(ComposeLetterMessageTest, KeepsTheRequestsTextsAsGiven) {
    LetterMessageRequest request{" Bob <bob@example.org> ",
                                 "me@example.org",
                                 "Gr\xC3\xBC\xC3\x9F"
                                 "e",
                                 dir.Write("temp0001.htm", "<p>x</p>"),
                                 "windows-1252",
                                 {},
                                 {}};
    LetterMessage message = ComposeLetterMessage(request);
    EXPECT_EQ(message.to, request.to);
    EXPECT_EQ(message.from, request.from);
    EXPECT_EQ(message.subject, request.subject);
    EXPECT_EQ(message.charset, "windows-1252");
}

// With an empty charset, bytes that are valid UTF-8 give utf-8, and a lone non-ASCII byte gives
// windows-1252. A meta charset in the letter wins even over content that is valid UTF-8.
TEST_F(ComposeLetterMessageTest, WithoutACharsetTheLetterTellsItsOwn) {
    struct Case {
        std::string letter;
        const char* charset;
    } cases[] = {
        {"<p>Se\xC3\xB1or</p>", "utf-8"},
        {"<p>Se\xF1or</p>", "windows-1252"},
        {"<meta charset=\"windows-1252\"><p>Se\xC3\xB1or</p>", "windows-1252"},
    };
    for (const auto& c : cases) {
        LetterMessageRequest request{"a@b", "c@d", "", dir.Write("temp0001.htm", c.letter), "", {}, {}};
        EXPECT_EQ(ComposeLetterMessage(request).charset, c.charset) << c.letter;
    }
}

// The messages of one send share what was decided about each picture: a picture is read
// and judged once however many letters name it, and a letter in memory needs no file.
TEST_F(ComposeLetterMessageTest, ThePicturesOfASendAreJudgedOnceForAllItsLetters) {
    std::string cake = dir.Write("cake.png", "PNG cake");
    std::string notes = dir.Write("notes.png", "plain words");
    std::string letter = "<img src=\"" + cake + " \"><img src=\"" + notes + " \">";
    std::map<std::string, std::optional<std::string>> verdicts;
    int judged = 0;
    LetterMessageRequest request{
        "a@b", "c@d", "", dir.Path("never-written.htm"), "utf-8", [] { return 123456u; }, {}};
    request.pictures.decodesAsPicture = [&judged](std::string_view bytes) {
        ++judged;
        return bytes.starts_with("PNG");
    };
    request.pictures.verdicts = &verdicts;
    for (int message = 0; message < 3; ++message) {
        LetterMessage composed = ComposeLetterMessage(request, letter);
        ASSERT_EQ(composed.pictures.size(), 1u);
        EXPECT_EQ(composed.pictures[0].storedPath, cake);
        EXPECT_EQ(composed.leftOut, (std::vector<LeftOutPicture>{{notes, "is not a picture"}}));
    }
    EXPECT_EQ(judged, 2);
}

// Nothing was written at this path, so reading the letter file fails and composing throws
// FileReadError.
TEST_F(ComposeLetterMessageTest, AMissingLetterFileRaisesFileReadError) {
    LetterMessageRequest request{"a@b", "c@d", "", dir.Path("temp0001.htm"), "utf-8", {}, {}};
    EXPECT_THROW(ComposeLetterMessage(request), FileReadError);
}

}  // namespace
}  // namespace quillory::mail
