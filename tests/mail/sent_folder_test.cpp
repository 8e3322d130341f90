// Where copies go: the IMAP server named after the SMTP server, the Sent folder read
// from a LIST reply, folder names in IMAP's modified UTF-7, and the encryption a port asks for.
#include <gtest/gtest.h>

#include "mail/imap_append.h"
#include "mail/send_error.h"
#include "mail/sent_folder.h"

namespace quillory::mail {
namespace {

// The cases show that only a leading "smtp" label, alone or hyphenated as in smtp-mail, becomes
// "imap". Blanks around the name are trimmed and the rest keeps its case. Other hosts, IP
// addresses, labels merely starting with smtp, and the empty string come back unchanged.
TEST(SentFolderTest, TheImapServerIsNamedAfterTheSmtpServer) {
    const struct {
        const char* smtp;
        const char* imap;
    } cases[] = {
        {"smtp.example.org", "imap.example.org"},
        {" SMTP.Example.org ", "imap.Example.org"},
        {"smtp-mail.example.net", "imap-mail.example.net"},
        {"mail.example.org", "mail.example.org"},
        {"127.0.0.1", "127.0.0.1"},
        {"smtpserver.example.org", "smtpserver.example.org"},
        {"", ""},
    };
    // The SMTP host is streamed so gtest names the failing case.
    for (const auto& c : cases) EXPECT_EQ(ImapHostFor(c.smtp), c.imap) << c.smtp;
}

// A folder with the \Sent attribute is chosen even when one named Sent comes before or after it,
// and matching ignores case. Quoted names lose their backslash escapes but stay in modified UTF-7.
// Without \Sent, a name whose last part is Sent is taken, but not one merely starting with Sent.
// Literals, an unclosed attribute list, other responses and an empty reply give no folder.
TEST(SentFolderTest, TheFolderMarkedSentWinsOverOneNamedSent) {
    const struct {
        const char* reply;
        std::optional<std::string> folder;
    } cases[] = {
        {"* LIST () \"/\" INBOX\r\n* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent Items\"\r\n* LIST () \"/\" Sent\r\n",
         "Sent Items"},
        {"* LIST () \"/\" Sent\r\n* LIST (\\Sent) \"/\" \"Sent Items\"\r\n", "Sent Items"},
        {"* list (\\sent) \".\" \"INBOX.Gesendet\"\n", "INBOX.Gesendet"},
        {"* LIST (\\Sent) \"/\" \"&AMk-l&AOk-ments envoy&AOk-s\"\r\n", "&AMk-l&AOk-ments envoy&AOk-s"},
        {"* LIST (\\Sent) NIL \"Say \\\"sent\\\" \\\\ here\"\r\n", "Say \"sent\" \\ here"},
        {"* LIST (\\HasNoChildren) \".\" INBOX.Sent\r\n* LIST () \".\" INBOX\r\n", "INBOX.Sent"},
        {"* LIST () \"/\" INBOX/Sentence\r\n", std::nullopt},
        {"* LIST () \"/\" INBOX\r\n* LIST (\\Drafts) \"/\" Drafts\r\n", std::nullopt},
        {"* LIST (\\Sent) \"/\" {10}\r\n", std::nullopt},  // a literal is not read
        {"* LIST (\\Sent \"/\" Sent\r\n", std::nullopt},
        {"* STATUS Sent (MESSAGES 3)\r\n", std::nullopt},
        {"", std::nullopt},
    };
    // The whole multi-line reply is parsed at once; both CRLF and bare LF line ends appear.
    for (const auto& c : cases) EXPECT_EQ(SentFolderOf(c.reply), c.folder) << c.reply;
}

// ASCII passes through unchanged and a literal ampersand becomes "&-". Each run of other
// characters becomes its own &...- group, so path separators stay outside the groups. Characters
// beyond 16 bits go out as a surrogate pair, and bytes that are not UTF-8 go out as the
// replacement character.
TEST(SentFolderTest, FolderNamesAreWrittenInModifiedUtf7) {
    const struct {
        const char* typed;
        const char* wire;
    } cases[] = {
        {"Sent", "Sent"},
        {"Sent Items", "Sent Items"},
        {"Éléments envoyés", "&AMk-l&AOk-ments envoy&AOk-s"},
        {"Tom & Jerry", "Tom &- Jerry"},
        {"Gesendete Objekte", "Gesendete Objekte"},
        {"台北", "&U,BTFw-"},
        {"~peter/mail/日本語/台北", "~peter/mail/&ZeVnLIqe-/&U,BTFw-"},
        {"\xF0\x9F\x93\xA8", "&2D3c6A-"},  // beyond 16 bits: a surrogate pair
        {"a\xFFz", "a&,,0-z"},              // not UTF-8: the replacement character
    };
    for (const auto& c : cases) EXPECT_EQ(ImapFolderName(c.typed), c.wire) << c.typed;
}

// An empty port means 993 with implicit TLS. Port 143 demands STARTTLS on a remote host, but
// loopback hosts, IPv6 included, use it only if offered. IPv6 literals are bracketed in the URL.
TEST(SentFolderTest, Port993IsTlsFromTheStartAndOtherPortsNeedStartTls) {
    const struct {
        const char* host;
        const char* port;
        const char* url;
        Encryption encryption;
    } cases[] = {
        {"imap.example.org", "", "imaps://imap.example.org:993", Encryption::Implicit},
        {"imap.example.org", "993", "imaps://imap.example.org:993", Encryption::Implicit},
        {"imap.example.org", "143", "imap://imap.example.org:143", Encryption::Required},
        {"127.0.0.1", "1143", "imap://127.0.0.1:1143", Encryption::StartTlsIfOffered},
        {"::1", "143", "imap://[::1]:143", Encryption::StartTlsIfOffered},
    };
    for (const auto& c : cases) {
        // Only host and port vary; the credentials are fixed.
        ConnectionPlan plan = PlanImapConnection({c.host, c.port, "kate", "secret", "", "", {}});
        EXPECT_EQ(plan.url, c.url) << c.host << ":" << c.port;
        EXPECT_EQ(plan.encryption, c.encryption) << c.host << ":" << c.port;
    }
    // A zero, an out-of-range and a non-numeric port must each throw SendError of kind InvalidPort
    // instead of returning a plan.
    for (const char* port : {"0", "99999", "imap"}) {
        try {
            PlanImapConnection({"imap.example.org", port, "kate", "secret", "", "", {}});
            ADD_FAILURE() << port;
        } catch (const SendError& error) {
            // Only SendError is caught; any other exception escapes and fails the test.
            EXPECT_EQ(error.kind(), SendError::Kind::InvalidPort) << port;
        }
    }
}

} // namespace
} // namespace quillory::mail
