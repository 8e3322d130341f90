/*
 * Checks the bytes WriteMessage produces from a composed letter. Each test composes HTML through
 * ComposeLetterMessage with a fixed id source and writes it at a fixed time. Some tests compare
 * the text directly, once random boundaries, date and message id are replaced by fixed words.
 * Others hand the file to MessageSummary for Python's reading of the part tree, headers and
 * decoded texts, and compare SHA-256 hashes of picture parts with the files on disk. A picture
 * that can no longer be read must surface as a SendError of kind Picture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "mail/message_writer.h"
#include "mail/send_error.h"
#include "message_summary.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using testing::MessageSummary;

constexpr std::time_t kWritten = 1078650303;  // Sun, 07 Mar 2004 09:05:03 UTC

class WriteMessageTest : public ::testing::Test {
protected:
    WriteMessageTest() {
        // Picture bytes with a NUL, 0xFF, a CR LF and a lone-dot line, built with an explicit
        // length of 11 so the NUL is kept; the hashes show that base64 carries them unchanged.
        dog = dir.Write("dog.jpg", std::string("JPEG\0\x01\xFF\r\n.\r\n", 11) + std::string(3000, 'd'));
        logo = dir.Write("logo.PNG", "PNG");
    }
    // Each call rewrites temp0001.htm with the letter; the id source always returns 123456, which
    // keeps the content ids in the expected output, such as dog12345, the same on every run.
    LetterMessage Compose(const std::string& letter, std::string subject = "Hello", std::string charset = "utf-8") {
        LetterMessageRequest request{"ana@example.org",
                                     "me@example.org",
                                     std::move(subject),
                                     dir.Write("temp0001.htm", letter),
                                     std::move(charset),
                                     [] { return 123456u; },
                                     {}};
        return ComposeLetterMessage(request);
    }
    // Python's reading of the written message.
    MessageSummary Inspect(const std::string& bytes, const std::string& picture = "") {
        // Both fixture pictures are always hashed, so tests can compare any picture part with the
        // file it came from.
        std::vector<std::string> pictures {dog, logo};
        if (!picture.empty()) pictures.push_back(picture);
        return MessageSummary(dir.Write("written.eml", bytes), pictures);
    }

    testing::TempDir dir;
    std::string dog, logo;
};

// Boundaries are random and the date is local time: both become fixed words.
std::string WithFixedBoundariesAndDate(std::string message) {
    std::vector<std::string> boundaries;
    // Collects boundary parameters in order of appearance: the first becomes OUTER and the second
    // INNER, with every occurrence replaced, the -- delimiter lines included; any further ones are
    // left as they are.
    std::regex boundary("boundary=\"([^\"]+)\"");
    for (std::sregex_iterator it(message.begin(), message.end(), boundary), end; it != end; ++it)
        boundaries.push_back((*it)[1]);
    const char* words[] = {"OUTER", "INNER"};
    for (size_t i = 0; i < boundaries.size() && i < 2; ++i)
        for (size_t at; (at = message.find(boundaries[i])) != std::string::npos;)
            message.replace(at, boundaries[i].size(), words[i]);
    message = std::regex_replace(message, std::regex("\r\nDate: [^\r]*\r\n"), "\r\nDate: DATE\r\n");
    // Only the part before @ is replaced, so the domain of the Message-Id is still checked.
    return std::regex_replace(message, std::regex("\r\nMessage-Id: <[^@\r]+@"), "\r\nMessage-Id: <ID@");
}

TEST_F(WriteMessageTest, WritesPicturesAsRelatedPartsAfterTheAlternativeTexts) {
    // The picture paths end with a space inside the quotes, and the lines end with LF, CR and CR
    // LF; the expected HTML has CR LF throughout and cid: references without the space.
    std::string letter = "<p>Dear Ana,</p>\n<img src=\"" + dog + " \" width=\"10\">\r<img src=\"" + logo +
                         " \">\r\n";
    std::string written = WriteMessage(Compose(letter), kWritten);
    std::string expectedStart =
        "From: me@example.org\r\n"
        "To: <ana@example.org>\r\n"
        "Subject: Hello\r\n"
        "Date: DATE\r\n"
        "Message-Id: <ID@example.org>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; type=\"multipart/alternative\"; boundary=\"OUTER\"\r\n"
        "\r\n"
        "--OUTER\r\n"
        "Content-Type: multipart/alternative; boundary=\"INNER\"\r\n"
        "\r\n"
        "--INNER\r\n"
        "Content-Type: text/plain\r\n"
        "Content-Transfer-Encoding: 7bit\r\n"
        "\r\n"
        "Dear Ana,\r\n"
        "\r\n"
        "--INNER\r\n"
        "Content-Type: text/html\r\n"
        "Content-Transfer-Encoding: 7bit\r\n"
        "\r\n"
        "<p>Dear Ana,</p>\r\n"
        "<img src=\"cid:dog12345\" width=\"10\">\r\n"
        "<img src=\"cid:log12345\">\r\n"
        "\r\n"
        "--INNER--\r\n"
        "\r\n"
        "--OUTER\r\n"
        "Content-Type: image/jpg; name=\"dog.jpg\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"dog.jpg\"\r\n"
        "Content-ID: <dog12345>\r\n"
        "\r\n";
    std::string expectedEnd =
        "--OUTER\r\n"
        "Content-Type: image/PNG; name=\"logo.PNG\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: inline; filename=\"logo.PNG\"\r\n"
        "Content-ID: <log12345>\r\n"
        "\r\n"
        "UE5H\r\n"
        "\r\n"
        "--OUTER--\r\n";
    std::string fixed = WithFixedBoundariesAndDate(written);
    // Only the start and the end are compared, since the base64 of the dog picture lies between
    // them.
    EXPECT_EQ(fixed.substr(0, expectedStart.size()), expectedStart);
    // std::min keeps substr's start at 0 when the output is shorter than the expected end.
    EXPECT_EQ(fixed.substr(fixed.size() - std::min(fixed.size(), expectedEnd.size())), expectedEnd);

    MessageSummary summary = Inspect(written);
    // Leaf parts are numbered from 0 in tree order: plain text, HTML, then the pictures, so part.2
    // is the first picture.
    EXPECT_EQ(summary["tree"], "multipart/related[multipart/alternative[text/plain,text/html],image/jpg,image/PNG]");
    EXPECT_EQ(summary["defects"], "0");
    EXPECT_EQ(summary["all_crlf"], "true");
    // The Date header, though written in local time, names the instant kWritten.
    EXPECT_EQ(summary["date_epoch"], std::to_string(kWritten));
    EXPECT_EQ(summary["html_cids"], "cid:dog12345,cid:log12345");
    EXPECT_EQ(summary["part.2.content_id"], "<dog12345>");
    EXPECT_EQ(summary["part.2.sha256"], summary["sha256:" + dog]);
    EXPECT_EQ(summary["part.3.sha256"], summary["sha256:" + logo]);
}

TEST_F(WriteMessageTest, WithoutPicturesTheMessageIsMultipartAlternative) {
    MessageSummary summary = Inspect(WriteMessage(Compose("<p>Hi</p>\r\n"), kWritten));
    EXPECT_EQ(summary["tree"], "multipart/alternative[text/plain,text/html]");
    EXPECT_EQ(summary["headers"], "From,To,Subject,Date,Message-Id,MIME-Version,Content-Type");
    EXPECT_TRUE(summary["header.Content-Type"].starts_with("multipart/alternative; boundary=\""));
    EXPECT_EQ(summary["html"], "<p>Hi</p>\r\n");
}

TEST_F(WriteMessageTest, NamesTheCharsetAndQuotesPrintableOnlyWhereTheTextNeedsIt) {
    // 1200 ASCII characters on one line, over the 998 that SMTP allows, so this case needs
    // quoted-printable although it has no 8-bit byte.
    std::string longLine(1200, 'x');
    struct Case {
        const char* what;
        std::string letter, charset, subject;
        const char* htmlType;
        const char* htmlEncoding;
        std::string html;  // as Python decodes it, in UTF-8
    } cases[] = {
        {"ASCII", "<p>Dear Ana,</p>", "utf-8", "Hello", "text/html", "7bit", "<p>Dear Ana,</p>\r\n"},
        {"UTF-8 letter", "<p>Se\xC3\xB1or</p>", "utf-8", "Hello", "text/html; charset=utf-8", "quoted-printable",
         "<p>Se\xC3\xB1or</p>\r\n"},
        {"Windows-1252 letter", "<p>Se\xF1or \x80</p>", "windows-1252", "Hello", "text/html; charset=windows-1252",
         "quoted-printable", "<p>Se\xC3\xB1or \xE2\x82\xAC</p>\r\n"},
        {"non-ASCII subject, ASCII letter", "<p>Hi</p>", "utf-8", "Gr\xC3\xBC\xC3\x9F" "e an Ana", "text/html", "7bit",
         "<p>Hi</p>\r\n"},
        {"a line too long for SMTP", longLine, "utf-8", "Hello", "text/html", "quoted-printable", longLine + "\r\n"},
    };
    for (const auto& c : cases) {
        std::string written = WriteMessage(Compose(c.letter, c.subject, c.charset), kWritten);
        MessageSummary summary = Inspect(written);
        EXPECT_EQ(summary["part.1.content_type"], c.htmlType) << c.what;
        EXPECT_EQ(summary["part.1.transfer_encoding"], c.htmlEncoding) << c.what;
        EXPECT_EQ(summary["html"], c.html) << c.what;
        // A charset on the HTML part goes with a charset on the plain part, which is then always
        // UTF-8, even for the Windows-1252 letter.
        bool asciiText = std::string(c.htmlType).find("charset") == std::string::npos;
        EXPECT_EQ(summary["part.0.content_type"], asciiText ? "text/plain" : "text/plain; charset=utf-8")
            << c.what;
        EXPECT_EQ(summary["subject"], c.subject) << c.what;
        EXPECT_EQ(summary["all_crlf"], "true") << c.what;
        // Every line, measured up to its CR LF, must be at most 998 bytes.
        for (size_t start = 0, end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2)
            ASSERT_LE(end - start, 998u) << c.what;
        bool asciiSubject = c.subject == "Hello";
        EXPECT_EQ(summary["header.Subject"].starts_with("=?"), !asciiSubject) << c.what;
        // The headers end at the first blank line; no byte above it may be 8-bit, so a non-ASCII
        // subject must be an encoded word.
        for (char byte : written.substr(0, written.find("\r\n\r\n")))
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << c.what << ": 8-bit byte in the headers";
    }
}

TEST_F(WriteMessageTest, AnEmptySubjectLeavesTheHeaderOut) {
    MessageSummary summary = Inspect(WriteMessage(Compose("<p>Hi</p>", ""), kWritten));
    // The same list as with a subject, less Subject.
    EXPECT_EQ(summary["headers"], "From,To,Date,Message-Id,MIME-Version,Content-Type");
}

// As mail programs write them: a display name in RFC 2047 form where it is not ASCII,
// a To: without one in angle brackets, and a Message-ID of the sender's domain.
TEST_F(WriteMessageTest, WritesFromAndToAsMailProgramsDo) {
    struct Case {
        std::string from, to;
        const char* fromHeader;  // as Python decodes it
        const char* toHeader;
        const char* messageIdDomain;
    } cases[] = {
        {"me@example.org", "ana@example.org", "me@example.org", "ana@example.org", "@example.org>"},
        {"Jos\xC3\xA9 P\xC3\xA9rez <jose@example.es>", " Bob <bob@example.org> ",
         "Jos\xC3\xA9 P\xC3\xA9rez <jose@example.es>", "Bob <bob@example.org>", "@example.es>"},
        {"\"Miller, Kate\" <kate@mail.example.org>", "\"M\xC3\xBCller, Ann\" <ann@example.de>",
         "Miller, Kate <kate@mail.example.org>", "M\xC3\xBCller, Ann <ann@example.de>", "@mail.example.org>"},
        {"me@example.org", "ana@example.org\r\nBcc: eve@example.org", "me@example.org", "ana@example.org",
         "@example.org>"},
    };
    for (const auto& c : cases) {
        // from and to are set after composing, so these values reach WriteMessage directly.
        LetterMessage message = Compose("<p>Hi</p>");
        message.from = c.from;
        message.to = c.to;
        std::string written = WriteMessage(message, kWritten);
        MessageSummary summary = Inspect(written);
        EXPECT_EQ(summary["from"], c.fromHeader) << c.from;
        EXPECT_EQ(summary["to"], c.toHeader) << c.to;
        // The To header always closes with an angle bracket, a bare address included.
        EXPECT_TRUE(summary["header.To"].ends_with(">")) << summary["header.To"];
        EXPECT_TRUE(summary["header.Message-Id"].ends_with(c.messageIdDomain))
            << summary["header.Message-Id"];
        EXPECT_EQ(summary["defects"], "0") << c.to;
        // The CR LF in the last case's To must not let a Bcc header into the message.
        EXPECT_EQ(written.find("\nBcc:"), std::string::npos) << c.to;
        for (char byte : written.substr(0, written.find("\r\n\r\n")))
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80) << c.from << ": 8-bit byte in the headers";
    }
}

TEST_F(WriteMessageTest, TheTextAlternativeIsTheLettersOwnText) {
    std::string letter =
        "<html><head><title>Letter</title><style>p {}</style></head><body>\n<p>Dear Ana,</p>\n"
        "<p>Thank you for the <b>flowers</b>!<br>Kate</p>\n<img src=\"" +
        dog + " \"></body></html>\n";
    MessageSummary summary = Inspect(WriteMessage(Compose(letter), kWritten));
    // The plain text drops the title, the style, the markup and the picture; paragraphs are parted
    // by a blank line and br becomes a line break.
    EXPECT_EQ(summary["plain"], "Dear Ana,\r\n\r\nThank you for the flowers!\r\nKate\r\n");
    EXPECT_EQ(summary["part.0.content_type"], "text/plain");

    summary = Inspect(WriteMessage(Compose("<p>Se\xF1or \x80</p>", "Hello", "windows-1252"), kWritten));
    EXPECT_EQ(summary["part.0.content_type"], "text/plain; charset=utf-8");
    EXPECT_EQ(summary["part.0.transfer_encoding"], "quoted-printable");
    EXPECT_EQ(summary["plain"], "Se\xC3\xB1or \xE2\x82\xAC\r\n");
}

TEST_F(WriteMessageTest, QuotesPictureNamesAndEncodesNonAsciiOnes) {
    struct Case {
        std::string fileName;
        const char* typeParameter;
    } cases[] = {
        {"my dog.jpg", "name=\"my dog.jpg\""},
        {"say \"hi\".gif", "name=\"say \\\"hi\\\".gif\""},
        {"\xC3\xA9t\xC3\xA9.png", "name=\"=?UTF-8?b?w6l0w6kucG5n?=\""},
    };
    for (const auto& c : cases) {
        std::string path = dir.Write(c.fileName, "picture");
        LetterMessage message = Compose("<p>Hi</p>");
        message.pictures = {{path, c.fileName, "image/gif", "pic1"}};
        MessageSummary summary = Inspect(WriteMessage(message, kWritten), path);
        // The name parameter is quoted, inner quotes are escaped with backslashes, and a non-ASCII
        // name is written as an encoded word inside the quotes; filename decodes back to the name
        // as given.
        EXPECT_EQ(summary["part.2.content_type"], "image/gif; " + std::string(c.typeParameter));
        EXPECT_EQ(summary["part.2.filename"], c.fileName);
        EXPECT_EQ(summary["part.2.sha256"], summary["sha256:" + path]);
    }
}

// A picture that was judged fit but is gone, or has become a pipe, when the message is
// written: the letter is not sent, and writing never waits on the pipe.
TEST_F(WriteMessageTest, APictureThatChangedSinceItWasJudgedRaisesAPictureErrorNamingTheFile) {
    const std::string pipe = dir.Path("pipe.jpg");
    // A named pipe: opening it for reading waits for a writer, so writing the message would hang
    // if it tried to read the pipe.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // gone.jpg is never created; the pipe exists but is not a regular file.
    for (const std::string& path : {dir.Path("gone.jpg"), pipe}) {
        LetterMessage message = Compose("<p>Hi</p>");
        message.pictures = {{path, "gone.jpg", "image/jpeg", "gon1"}};
        try {
            WriteMessage(message, kWritten);
            ADD_FAILURE() << "no error for " << path;
        } catch (const SendError& e) {
            EXPECT_EQ(e.kind(), SendError::Kind::Picture);
            // The error text names the path of the picture.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace quillory::mail
