// Attachments and copies in the message: a file's type told by its content, the files a
// list's cell names, the files that cannot be attached, and the message Python's e-mail
// parser reads back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "mail/attachments.h"
#include "mail/message_writer.h"
#include "mail/send_error.h"
#include "message_summary.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using testing::MessageSummary;

// The start of a ZIP file whose first entry, stored, is `name` holding `content`.
std::string ZipStart(const std::string& name, const std::string& content) {
    std::string bytes = "PK\x03\x04";
    bytes += std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0", 14);  // version .. crc
    auto little = [&](std::size_t value, int count) {
        for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    little(content.size(), 4);  // compressed size
    little(content.size(), 4);  // size
    little(name.size(), 2);
    little(0, 2);
    return bytes + name + content;
}

TEST(AttachmentsTest, TheTypeComesFromTheContentNotTheName) {
    const std::string png = "\x89PNG\r\n\x1A\n" + std::string("\0\0\0\rIHDR", 8);
    struct Case {
        std::string bytes;
        std::string type;
    } cases[] = {
        {"%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "application/pdf"},
        {png, "image/png"},
        {"\xFF\xD8\xFF\xE0\0\x10JFIF", "image/jpeg"},
        {"GIF89a\x01\0\x01\0", "image/gif"},
        {std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "image/webp"},
        {ZipStart("hello.txt", "hello"), "application/zip"},
        {ZipStart("[Content_Types].xml", "<Types/>") + ZipStart("word/document.xml", "<w/>"),
         "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {ZipStart("[Content_Types].xml", "<Types/>") + ZipStart("xl/workbook.xml", "<x/>"),
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {ZipStart("mimetype", "application/vnd.oasis.opendocument.text") + ZipStart("content.xml", "<c/>"),
         "application/vnd.oasis.opendocument.text"},
        {"Dear Ana,\r\nthe tickets.\n", "text/plain"},
        {"Cher Andr\xC3\xA9,\n", "text/plain; charset=utf-8"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\n", "text/vcard"},
        {std::string("text\0with a NUL", 14), "application/octet-stream"},
        {"caf\xE9 in Windows-1252", "application/octet-stream"},
        {"MZ\x90\0\x03\0\0\0", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ContentTypeOf(c.bytes), c.type);
    }
    // A picture named as a PDF is sent as the picture it is, under the name it has.
    testing::TempDir dir;
    Attachment read = ReadAttachmentFile(dir.Write("invoice.pdf", png));
    EXPECT_EQ(read, (Attachment{"invoice.pdf", "image/png", png}));
}

TEST(AttachmentsTest, ACellNamesFilesBesideTheListOrAnywhere) {
    EXPECT_EQ(AttachmentPaths(" ticket.pdf ; /srv/photos/ana.jpg;;ticket.pdf; sub/map.png ", "/home/kate/lists"),
              (std::vector<std::string>{"/home/kate/lists/ticket.pdf", "/srv/photos/ana.jpg",
                                        "/home/kate/lists/sub/map.png"}));
    EXPECT_TRUE(AttachmentPaths("  ", "/x").empty());
}

// A cell may name anything: only a regular file is read, a pipe never makes the program
// wait, and each problem is said in words.
TEST(AttachmentsTest, WhatCannotBeAttachedIsNamedWithItsReason) {
    testing::TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(::mkfifo(dir.Path("pipe").c_str(), 0600), 0);
    const std::string file = dir.Write("notes.txt", "twelve bytes");
    struct Case {
        std::string path;
        std::string problem;
    } cases[] = {
        {file, ""},
        {dir.Path("missing.pdf"), "does not exist"},
        {dir.Path("folder"), "is a folder, not a file"},
        {dir.Path("pipe"), "is not a file but a device or a pipe"},
        {"/dev/zero", "is not a file but a device or a pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AttachmentFileState state = LookAtAttachmentFile(c.path);
        EXPECT_EQ(state.problem, c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(state.size, 12u);
            continue;
        }
        try {
            ReadAttachmentFile(c.path);
            ADD_FAILURE() << "read";
        } catch (const SendError& error) {
            EXPECT_EQ(error.kind(), SendError::Kind::Attachment);
            EXPECT_EQ(std::string(error.what()),
                      "The attachment \"" + c.path + "\" " + c.problem + ", so the letter was not sent.");
        }
    }
    if (::geteuid() != 0) {  // the superuser reads any file
        ::chmod(file.c_str(), 0);
        EXPECT_EQ(LookAtAttachmentFile(file).problem, "cannot be read");
    }
}

// The letter as multipart/related or alternative goes first in multipart/mixed, then
// the attachments; Cc is a header, Bcc never.
TEST(AttachmentsTest, TheMessageCarriesTheFilesAfterTheLetterAndNamesOnlyTheVisibleCopies) {
    testing::TempDir dir;
    const std::string pdf = "%PDF-1.4\n" + std::string(5000, '\xB5') + "\n%%EOF\n";
    LetterMessageRequest request;
    request.to = "ana@example.org";
    request.from = "kate@example.org";
    request.subject = "Your tickets";
    request.charset = "utf-8";
    request.cc = "\"Keller, Bruno\" <bruno@example.org>; chloe@example.fr";
    request.bcc = "archive@example.org";
    request.attachments = {ReadAttachmentFile(dir.Write("Rechnung M\xC3\xA4rz.pdf", pdf)),
                           {"notes.txt", "text/plain", "Seat 12A\n"}};
    LetterMessage message = ComposeLetterMessage(request, "<p>Dear Ana,</p>\n");
    EXPECT_EQ(message.cc, (std::vector<std::string>{"\"Keller, Bruno\" <bruno@example.org>", "chloe@example.fr"}));
    EXPECT_EQ(message.bcc, std::vector<std::string>{"archive@example.org"});
    const std::string written = WriteMessage(message, 1078650303);
    EXPECT_EQ(written.find("archive@example.org"), std::string::npos);
    EXPECT_NE(written.find("Content-Disposition: attachment; filename*=utf-8''Rechnung%20M%C3%A4rz.pdf\r\n"),
              std::string::npos);

    MessageSummary summary(dir.Write("written.eml", written), {dir.Path("Rechnung M\xC3\xA4rz.pdf")});
    EXPECT_EQ(summary["tree"], "multipart/mixed[multipart/alternative[text/plain,text/html],application/pdf,text/plain]");
    EXPECT_EQ(summary["header.Cc"], "\"Keller, Bruno\" <bruno@example.org>, chloe@example.fr");
    EXPECT_FALSE(summary.Has("header.Bcc"));
    EXPECT_EQ(summary["defects"], "0");
    EXPECT_EQ(summary["part.2.filename"], "Rechnung M\xC3\xA4rz.pdf");
    EXPECT_EQ(summary["part.2.sha256"], summary["sha256:" + dir.Path("Rechnung M\xC3\xA4rz.pdf")]);
    EXPECT_EQ(summary["part.2.transfer_encoding"], "base64");
    EXPECT_EQ(summary["part.3.content_type"], "text/plain; name=\"notes.txt\"");
    EXPECT_EQ(summary["part.3.disposition"], "attachment; filename=\"notes.txt\"");
    EXPECT_EQ(summary["plain"].substr(0, 9), "Dear Ana,");  // the attached text is not the letter's
}

}  // namespace
}  // namespace quillory::mail
