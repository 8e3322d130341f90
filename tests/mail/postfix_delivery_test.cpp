// A list letter with a copy, a blind copy and an attachment, sent through a real Postfix
// on loopback over STARTTLS with a certificate of the test CA, and read back from the
// maildirs Postfix delivered into: each address gets the message as it was sent, the
// blind copy is named nowhere in it, the attachment's bytes arrive unchanged, and the
// copy in Dovecot's Sent folder is the message the recipients got.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mail/letter_message.h"
#include "mail/list_sender.h"
#include "mail/message_writer.h"
#include "imap_test_server.h"
#include "message_summary.h"
#include "postfix_test_server.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using testing::ImapTestServer;
using testing::MessageSummary;
using testing::PostfixTestServer;

// Every byte value, twice, and a line that begins with a dot: what a careless
// transfer changes.
std::string AttachmentBytes() {
    std::string bytes = "\r\n.a line with a dot\r\n";
    for (int round = 0; round < 2; ++round)
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

class ListOwner : public ListSendOwner {
public:
    OutgoingLetter LetterFor(const Recipient& recipient) override {
        LetterMessageRequest request;
        request.to = recipient.address;
        request.from = "Quillory Test <me@example.org>";
        request.subject = "Notes for " + recipient.address;
        request.charset = "utf-8";
        request.cc = "Carla <carla@example.org>";
        request.bcc = "dora@example.org";
        request.attachments = {{"measurements.bin", "application/octet-stream", AttachmentBytes()}};
        const std::string letter = "<html><body><p>Dear " + recipient.address +
                                   ",</p>\n<p>.the notes are attached. \xC3\x80 bient\xC3\xB4t.</p></body></html>\n";
        LetterMessage message = ComposeLetterMessage(request, letter);
        std::string bytes = WriteMessage(message, std::time(nullptr));
        sent[recipient.address] = bytes;
        return {"me@example.org", recipient.address, bytes, {"carla@example.org"}, {"dora@example.org"}};
    }
    bool CancelRequested() override { return false; }
    TransferObserver& Observer() override { return observer; }

    std::map<std::string, std::string> sent;  // by recipient, as handed to the server
    TransferObserver observer;
};

std::string WithLfLineEnds(std::string text) {
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The lines Postfix and its delivery put on top of a message, and the message below them.
struct Delivered {
    std::string added;
    std::string message;
};
Delivered SplitDelivered(const std::string& bytes) {
    size_t at = 0;
    for (;;) {
        const bool added = bytes.compare(at, 13, "Return-Path: ") == 0 || bytes.compare(at, 15, "X-Original-To: ") == 0 ||
                           bytes.compare(at, 14, "Delivered-To: ") == 0 || bytes.compare(at, 10, "Received: ") == 0;
        if (!added) break;
        do at = bytes.find('\n', at) + 1;  // with the lines that continue it
        while (at < bytes.size() && (bytes[at] == '\t' || bytes[at] == ' '));
    }
    return {bytes.substr(0, at), bytes.substr(at)};
}

TEST(PostfixDeliveryTest, CopiesBlindCopiesAndAttachmentsArriveAsSentAndTheSentCopyIsWhatArrived) {
    if (::geteuid() != 0) GTEST_SKIP() << "Postfix's master runs only as root; run the tests as root to include this one";
    testing::TempDir dir;
    const testing::TestCertificates certificates = testing::MakeTestCertificates(dir.Path(""));
    auto postfix = std::make_unique<PostfixTestServer>(
        std::vector<std::string> {"ana@example.org", "bruno@example.org", "carla@example.org", "dora@example.org"},
        certificates.signedCert, certificates.signedKey);
    ImapTestServer imap({"--tls-cert", certificates.signedCert, "--tls-key", certificates.signedKey});
    const std::string list = dir.Write("friends.txt", "ana@example.org\nbruno@example.org\n");
    ListOwner owner;
    ListSendSettings settings;
    settings.keepConnection = true;
    settings.sentCopy = imap.Account(certificates.caFile);

    const ListSendSummary summary =
        SendList(list, ListStart::FromTheTop, postfix->Server(certificates.caFile), settings, owner);

    EXPECT_EQ(summary.sent, 2u);
    EXPECT_EQ(summary.failed + summary.unknown + summary.notCopied, 0u);
    ASSERT_EQ(owner.sent.size(), 2u);
    const std::map<std::string, size_t> expected {
        {"ana", 1}, {"bruno", 1}, {"carla", 2}, {"dora", 2}};
    const std::string attachmentFile = dir.Write("measurements.bin", AttachmentBytes());
    for (const auto& [mailbox, count] : expected) {
        SCOPED_TRACE(mailbox);
        const std::vector<std::string> delivered = postfix->Delivered(mailbox, count);
        ASSERT_EQ(delivered.size(), count) << postfix->Log();
        std::vector<std::string> letters;  // to whom each delivered message was written
        for (const std::string& bytes : delivered) {
            const Delivered parts = SplitDelivered(bytes);
            EXPECT_NE(parts.added.find("Delivered-To: " + mailbox + "@example.org\n"), std::string::npos)
                << parts.added;
            EXPECT_NE(parts.added.find("with ESMTPS"), std::string::npos) << parts.added;
            EXPECT_NE(parts.added.find("(using TLS"), std::string::npos) << parts.added;
            // Below Postfix's lines, the message exactly as it was sent, whoever it went to.
            std::string letterTo;
            for (const auto& [address, sentBytes] : owner.sent)
                if (parts.message == WithLfLineEnds(sentBytes)) letterTo = address;
            EXPECT_FALSE(letterTo.empty()) << parts.message;
            letters.push_back(letterTo);
            EXPECT_EQ(parts.message.find("dora"), std::string::npos) << parts.message;

            const std::string file = dir.Write("delivered.eml", parts.message);
            MessageSummary read(file, {attachmentFile});
            EXPECT_EQ(read["header.Cc"], "Carla <carla@example.org>");
            EXPECT_FALSE(read.Has("header.Bcc"));
            EXPECT_EQ(read["defects"], "0");
            int attachments = 0;
            for (int part = 0; read.Has("part." + std::to_string(part) + ".content_type"); ++part) {
                const std::string key = "part." + std::to_string(part) + ".";
                if (read[key + "filename"] != "measurements.bin") continue;
                ++attachments;
                EXPECT_EQ(read[key + "sha256"], read["sha256:" + attachmentFile]);
            }
            EXPECT_EQ(attachments, 1);
        }
        // The recipients each got their own letter; the copies got one of each.
        std::sort(letters.begin(), letters.end());
        if (count == 1)
            EXPECT_EQ(letters, std::vector<std::string> {mailbox + "@example.org"});
        else
            EXPECT_EQ(letters, (std::vector<std::string> {"ana@example.org", "bruno@example.org"}));
    }

    // The Sent folder holds each letter once, as the recipients got it.
    const std::vector<ImapTestServer::Kept> kept = imap.Read("Sent", certificates.caFile);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].bytes, owner.sent.at("ana@example.org"));
    EXPECT_EQ(WithLfLineEnds(kept[1].bytes), SplitDelivered(postfix->Delivered("bruno", 1).at(0)).message);

    // Postfix is gone with the server object, every process of it.
    const std::string config = postfix->ConfigFolder();
    EXPECT_FALSE(PostfixTestServer::ProcessesOf(config).empty());
    postfix.reset();
    EXPECT_EQ(PostfixTestServer::ProcessesOf(config), std::vector<std::string> {});
}

}  // namespace
}  // namespace quillory::mail
