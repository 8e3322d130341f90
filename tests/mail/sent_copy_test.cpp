// Copies in the Sent folder, against a real Dovecot on loopback: every letter the SMTP
// server took lands byte for byte in the folder the server marks \Sent, flagged \Seen,
// over one login a send; a copy that fails is told and journalled, and sends nothing twice.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "mail/imap_append.h"
#include "mail/list_sender.h"
#include "mail/send_error.h"
#include "mail/send_journal.h"
#include "mail/sent_copy.h"
#include "imap_test_server.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using Kind = SendError::Kind;
using testing::ImapTestServer;
using testing::SmtpTestServer;

// Each letter its own bytes, with a line that begins with a dot (which SMTP stuffs and
// the copy must not) and a line beyond ASCII.
std::string LetterTo(const std::string& address) {
    return "From: me@example.org\r\nTo: " + address + "\r\nSubject: Hello " + address +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\nDear " + address + ",\r\n.a line with a dot\r\nA bient\xC3\xB4t.\r\n";
}

bool PortIsFree(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

class CopyingOwner : public ListSendOwner {
public:
    OutgoingLetter LetterFor(const Recipient& recipient) override {
        return {"me@example.org", recipient.address, LetterTo(recipient.address)};
    }
    void NotCopied(const JournalEntry& entry, const SendError& error) override {
        notCopied.push_back({entry.address, error.kind(), error.what()});
    }
    bool CancelRequested() override { return false; }
    TransferObserver& Observer() override { return observer; }

    struct Told {
        std::string address;
        Kind kind;
        std::string sentence;
    };
    std::vector<Told> notCopied;
    TransferObserver observer;
};

class SentCopyTest : public ::testing::Test {
protected:
    static std::string MadeFolder(const std::string& path) {
        std::filesystem::create_directory(path);
        return path;
    }
    // What the SMTP server received, in order.
    std::vector<std::string> Received() const {
        std::vector<std::string> messages;
        for (int number = 1;; ++number) {
            char name[16];
            std::snprintf(name, sizeof name, "/%04d.eml", number);
            auto bytes = ReadFileBytes(inbox + name);
            if (!bytes) return messages;
            messages.push_back(*bytes);
        }
    }
    ListSendSummary SendListCopyingTo(const ImapAccount& account, ListStart start = ListStart::FromTheTop) {
        ListSendSettings settings;
        settings.keepConnection = true;
        settings.sentCopy = account;
        return SendList(list, start, smtp.Server(), settings, owner);
    }

    testing::TempDir dir;
    std::string inbox = MadeFolder(dir.Path("inbox"));
    SmtpTestServer smtp {{"--record", inbox}};
    std::string list = dir.Write("friends.txt", "ana@example.org\nbruno@example.org\ncarla@example.org\n");
    CopyingOwner owner;
};

TEST_F(SentCopyTest, EachLetterSentLandsByteForByteInTheSentFolderSeenOverOneLogin) {
    const testing::TestCertificates certificates = testing::MakeTestCertificates(dir.Path(""));
    ImapTestServer imap({"--tls-cert", certificates.signedCert, "--tls-key", certificates.signedKey,
                         "--sent-folder", "Sent Items"});

    ListSendSummary summary = SendListCopyingTo(imap.Account(certificates.caFile));

    EXPECT_EQ(summary.sent, 3u);
    EXPECT_EQ(summary.notCopied, 0u);
    EXPECT_TRUE(owner.notCopied.empty()) << owner.notCopied.front().sentence;
    const std::vector<std::string> received = Received();
    const std::vector<ImapTestServer::Kept> kept = imap.Read("Sent Items", certificates.caFile);
    ASSERT_EQ(received.size(), 3u);
    ASSERT_EQ(kept.size(), 3u);
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].bytes, received[i]) << i;
        EXPECT_NE(kept[i].flags.find("\\Seen"), std::string::npos) << kept[i].flags;
    }
    EXPECT_EQ(received[1], LetterTo("bruno@example.org"));
    EXPECT_TRUE(imap.Read("INBOX").empty());
    // The folder was looked for once, on the one connection all three copies took,
    // and that connection was encrypted (the reader's own login comes after).
    const std::vector<std::string> logins = imap.LogLines("Login: user=<kate>");
    ASSERT_GE(logins.size(), 1u);
    EXPECT_NE(logins[0].find(", TLS"), std::string::npos) << logins[0];
    EXPECT_EQ(logins.size(), 3u) << imap.Log();  // ours, and the reader's two
}

// Port 993, the default, is TLS from the first byte. Dovecot can only listen there as
// root, as the tests run in CI, and only while nothing else does.
TEST_F(SentCopyTest, ThePortLeftEmptyIs993WithTlsFromTheStart) {
    if (::geteuid() != 0) GTEST_SKIP() << "port 993 needs root";
    if (!PortIsFree(993)) GTEST_SKIP() << "port 993 is taken";
    const testing::TestCertificates certificates = testing::MakeTestCertificates(dir.Path(""));
    ImapTestServer imap({"--tls-cert", certificates.signedCert, "--tls-key", certificates.signedKey,
                         "--imaps-port", "993"});
    ImapAccount account = imap.Account(certificates.caFile);
    account.port = "";  // only port 993 can take it, and it speaks TLS alone
    ImapSession session(account);
    TransferObserver observer;
    const std::string letter = LetterTo("ana@example.org");
    session.Append(letter, observer);
    const std::vector<ImapTestServer::Kept> kept = imap.Read("Sent");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].bytes, letter);
    const std::vector<std::string> logins = imap.LogLines("Login: user=<kate>");
    ASSERT_FALSE(logins.empty());
    EXPECT_NE(logins[0].find(", TLS"), std::string::npos) << logins[0];
}

// Where the copies go when the person names no folder, and when they do.
TEST_F(SentCopyTest, TheFolderIsTheMarkedOneTheOneNamedSentOrTheOneThePersonNames) {
    const struct {
        std::vector<std::string> server;
        std::string named;   // typed by the person
        std::string folder;  // where the copy is, as IMAP writes it
    } cases[] = {
        {{"--sent-folder", "Éléments envoyés"}, "", "&AMk-l&AOk-ments envoy&AOk-s"},
        {{"--sent-folder", "Sent", "--no-special-use"}, "", "Sent"},
        {{"--no-sent-folder"}, "", "Sent"},  // made for the copy
        {{"--sent-folder", "Sent Items"}, "Drafts", "Drafts"},
        {{"--sent-folder", "Éléments envoyés", "--no-special-use"}, "Éléments envoyés",
         "&AMk-l&AOk-ments envoy&AOk-s"},
    };
    for (const auto& c : cases) {
        ImapTestServer imap(c.server);
        ImapSession session(imap.Account("", c.named));
        TransferObserver observer;
        const std::string letter = LetterTo("ana@example.org");
        session.Append(letter, observer);
        EXPECT_EQ(session.Folder(), c.folder);
        const std::vector<ImapTestServer::Kept> kept = imap.Read(c.folder);
        ASSERT_EQ(kept.size(), 1u) << c.folder;
        EXPECT_EQ(kept[0].bytes, letter);
    }
}

// The copy fails: the person hears why, the journal keeps it beside "sent", the letters
// went once each, and going on with the list sends nothing again.
TEST_F(SentCopyTest, ACopyThatFailsIsToldAndJournalledAndNothingIsSentTwice) {
    const testing::TestCertificates certificates = testing::MakeTestCertificates(dir.Path(""));
    const struct {
        const char* what;
        std::vector<std::string> server;
        ImapAccount account;  // port filled in below
        Kind kind;
        const char* words;
        size_t attempts;  // Dovecot's log lines about kate: a login that cannot work is tried once
    } cases[] = {
        {"wrong password", {}, {"127.0.0.1", "", "kate", "wrong", "", "", {}}, Kind::Authentication,
         "did not accept the user name or password", 1},
        {"folder that does not exist", {}, {"127.0.0.1", "", "kate", "secret", "Nowhere", "", {}}, Kind::Refused,
         "refused the copy for the folder \"Nowhere\"", 2},
        {"certificate of no trusted issuer",
         {"--tls-cert", certificates.selfSignedCert, "--tls-key", certificates.selfSignedKey},
         {"127.0.0.1", "", "kate", "secret", "", certificates.caFile, {}}, Kind::Tls, "could not be verified", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = Received().size();
        std::filesystem::remove(list + ".journal");
        owner.notCopied.clear();
        ImapTestServer imap(c.server);
        ImapAccount account = c.account;
        account.port = imap.Port();

        ListSendSummary summary = SendListCopyingTo(account);

        EXPECT_EQ(summary.sent, 3u);
        EXPECT_EQ(summary.failed, 0u);
        EXPECT_EQ(summary.notCopied, 3u);
        ASSERT_EQ(owner.notCopied.size(), 3u);
        for (const auto& told : owner.notCopied) {
            EXPECT_EQ(told.kind, c.kind);
            EXPECT_NE(told.sentence.find(c.words), std::string::npos) << told.sentence;
        }
        EXPECT_EQ(owner.notCopied[2].address, "carla@example.org");
        EXPECT_EQ(Received().size(), before + 3);
        EXPECT_EQ(imap.LogLines("user=<kate>").size(), c.attempts) << imap.Log();
        EXPECT_TRUE(imap.Read("Sent").empty());

        // The journal: each address sent, then its "not copied" line; read back, all three
        // have the letter and nothing is damaged.
        const std::string journal = ReadFileBytes(list + ".journal").value_or("");
        EXPECT_NE(journal.find("\tsent\tcarla@example.org\t"), std::string::npos) << journal;
        EXPECT_NE(journal.find("\tnot copied\tcarla@example.org\t" + owner.notCopied[2].sentence),
                  std::string::npos)
            << journal;
        ListAddresses addresses;
        for (const char* address : {"ana@example.org", "bruno@example.org", "carla@example.org"})
            addresses.Add(address);
        addresses.Seal();
        JournalState state = JournalState::FromBytes(journal, addresses);
        EXPECT_EQ(state.SentCount(), 3u);
        EXPECT_EQ(state.NotCopiedCount(), 3u);
        EXPECT_EQ(state.DamagedCount(), 0u);

        for (ListStart start : {ListStart::Resume, ListStart::FailedAndUnknown}) {
            ListSendSummary again = SendListCopyingTo(account, start);
            EXPECT_EQ(again.toTry, 0u);
        }
        EXPECT_EQ(Received().size(), before + 3);
    }
}

// Cancel cuts a copy under way like a letter: nothing lands, and the next copy opens a
// fresh connection. Without a user name no server is asked at all.
TEST(SentCopySessionTest, ACancelledCopyLeavesNothingAndTheNextOneGoes) {
    ImapTestServer imap({});
    ImapSession session(imap.Account());
    struct Cancelling : TransferObserver {
        bool CancelRequested() override { return true; }
    } cancelling;
    const std::string letter = LetterTo("ana@example.org");
    try {
        session.Append(letter, cancelling);
        ADD_FAILURE() << "not cancelled";
    } catch (const SendError& error) {
        EXPECT_EQ(error.kind(), Kind::Cancelled);
    }
    EXPECT_TRUE(imap.Read("Sent").empty());
    TransferObserver observer;
    session.Append(letter, observer);
    ASSERT_EQ(imap.Read("Sent").size(), 1u);

    ImapAccount anonymous = imap.Account();
    anonymous.user.clear();
    SentCopies copies(anonymous);
    std::optional<SendError> failure = copies.Copy(letter, observer);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::Authentication);
    EXPECT_STREQ(failure->what(), "A copy in the Sent folder needs the user name and password of your mailbox: fill in "
                                  "Username and Password on the Email page.");
    EXPECT_EQ(imap.LogLines("Login: user=<kate>").size(), 3u);  // the copy's and the two readers'
}

// A journal of an older version (no "not copied" lines) reads as before, and a "not
// copied" line between others changes nothing of what is known of its address.
TEST(SentCopyJournalTest, NotCopiedLinesLeaveTheOutcomesAsTheyWere) {
    ListAddresses addresses;
    for (const char* address : {"ana@example.org", "bruno@example.org"}) addresses.Add(address);
    addresses.Seal();
    const std::string older = "2026-12-01T10:00:00Z\t1\tsent\tana@example.org\t\n"
                              "2026-12-01T10:00:01Z\t2\trefused\tbruno@example.org\t550 no such user\n";
    const std::string newer = "2026-12-01T10:00:00Z\t1\tsent\tana@example.org\t\n"
                              "2026-12-01T10:00:00Z\t1\tnot copied\tana@example.org\tThe IMAP server said no.\n"
                              "2026-12-01T10:00:01Z\t2\trefused\tbruno@example.org\t550 no such user\n";
    for (const std::string& journal : {older, newer}) {
        JournalState state = JournalState::FromBytes(journal, addresses);
        EXPECT_EQ(state.OutcomeAt(1), SendOutcome::Sent);
        EXPECT_EQ(state.OutcomeAt(2), SendOutcome::Refused);
        EXPECT_EQ(state.SentCount(), 1u);
        EXPECT_EQ(state.FailedCount(), 1u);
        EXPECT_EQ(state.DamagedCount(), 0u);
        EXPECT_EQ(state.NotCopiedCount(), journal == newer ? 1u : 0u);
    }
}

} // namespace
} // namespace quillory::mail
