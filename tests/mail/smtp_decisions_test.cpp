/*
 * Checks the SMTP decisions taken around a transfer, with no network involved. It covers how a
 * server record becomes a URL and an encryption mode, which ports and host names are refused, and
 * which hosts count as loopback. It also covers how a libcurl result code, the last SMTP command
 * and the server's reply become a SendError kind and sentence. Each test runs a table of cases
 * through one function and streams the inputs on failure, so the failing row is named.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mail/send_error.h"
#include "mail/smtp_connection_plan.h"
#include "mail/smtp_failure.h"

namespace quillory::mail {
namespace {

using Kind = SendError::Kind;

// Blanks around host and port are trimmed, an empty port means 25, and leading zeros are dropped.
// Port 465 means implicit TLS with smtps, with or without a user. On other ports a user name makes
// STARTTLS required unless the host is loopback, where it stays optional. Without a user, STARTTLS
// is only used if offered. 2001:db8::5 is not loopback, so it gets Required.
TEST(PlanConnection, ChoosesUrlAndEncryptionByPortUserAndHost) {
    struct Case {
        const char* host;
        const char* port;
        const char* user;
        const char* url;
        Encryption encryption;
    } cases[] = {
        {"mail.example.org", "", "", "smtp://mail.example.org:25", Encryption::StartTlsIfOffered},
        {"  mail.example.org ", " 587 ", "", "smtp://mail.example.org:587", Encryption::StartTlsIfOffered},
        {"mail.example.org", "587", "ana", "smtp://mail.example.org:587", Encryption::Required},
        {"mail.example.org", "25", "ana", "smtp://mail.example.org:25", Encryption::Required},
        {"192.168.1.5", "25", "ana", "smtp://192.168.1.5:25", Encryption::Required},
        {"mail.example.org", "465", "", "smtps://mail.example.org:465", Encryption::Implicit},
        {"mail.example.org", "465", "ana", "smtps://mail.example.org:465", Encryption::Implicit},
        {"127.0.0.1", "2525", "ana", "smtp://127.0.0.1:2525", Encryption::StartTlsIfOffered},
        {"localhost", "25", "ana", "smtp://localhost:25", Encryption::StartTlsIfOffered},
        {"::1", "25", "ana", "smtp://[::1]:25", Encryption::StartTlsIfOffered},
        {"2001:db8::5", "25", "ana", "smtp://[2001:db8::5]:25", Encryption::Required},
        {"mail.example.org", "00025", "", "smtp://mail.example.org:25", Encryption::StartTlsIfOffered},
        {"mail.example.org", "65535", "", "smtp://mail.example.org:65535", Encryption::StartTlsIfOffered},
    };
    for (const auto& c : cases) {
        // Only host, port and user vary; the password is fixed.
        ConnectionPlan plan = PlanConnection({c.host, c.port, c.user, "secret", ""});
        EXPECT_EQ(plan.url, c.url) << c.host << " " << c.port;
        EXPECT_EQ(plan.encryption, c.encryption) << c.host << " " << c.port << " " << c.user;
    }
}

// A port must be plain decimal digits from 1 to 65535, with no sign, suffix or inner blank. A
// number too long for any integer is refused, not wrapped. Hosts that are blank after trimming or
// contain @, / or a space are refused as Connection errors.
TEST(PlanConnection, RefusesPortsAndServerNamesItCannotUse) {
    struct Case {
        const char* host;
        const char* port;
        Kind kind;
    } cases[] = {
        {"mail.example.org", "0", Kind::InvalidPort},     {"mail.example.org", "65536", Kind::InvalidPort},
        {"mail.example.org", "smtp", Kind::InvalidPort},  {"mail.example.org", "25x", Kind::InvalidPort},
        {"mail.example.org", "-25", Kind::InvalidPort},   {"mail.example.org", "+25", Kind::InvalidPort},
        {"mail.example.org", "2 5", Kind::InvalidPort},   {"mail.example.org", "99999999999", Kind::InvalidPort},
        {"", "25", Kind::Connection},                     {"   ", "25", Kind::Connection},
        {"ana@mail.example.org", "25", Kind::Connection}, {"mail.example.org/x", "25", Kind::Connection},
        {"mail example.org", "25", Kind::Connection},
    };
    for (const auto& c : cases) {
        try {
            PlanConnection({c.host, c.port, "", "", ""});
            ADD_FAILURE() << c.host << " " << c.port << " was accepted";
        } catch (const SendError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.host << " " << c.port;
            // For port errors the sentence must quote the port as typed, so "99999999999" appears
            // in full.
            if (c.kind == Kind::InvalidPort) {
                EXPECT_NE(std::string(e.what()).find(c.port), std::string::npos) << e.what();
            }
        }
    }
}

TEST(IsLoopbackHost, KnowsLoopbackAddressesAndLocalhostOnly) {
    for (const char* host : {"localhost", "LocalHost", "localhost.", "127.0.0.1", "127.255.1.2", "::1", "[::1]",
                             "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1", " 127.0.0.1 "})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"mail.example.org", "localhost.example.org", "mylocalhost", "128.0.0.1", "10.0.0.1",
                             "127.0.0.1.example.org", "::2", "::ffff:10.0.0.1", "127.1", ""})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

// The kind follows the libcurl code, refined by the last command and reply. A send or receive
// error after MAIL, RCPT or DATA with a 4xx or 5xx reply becomes Refused, naming the sender,
// recipient or message and quoting the reply. After DATA's 354 it stays a lost connection. A
// failed STARTTLS while a password needed TLS becomes InsecureLogin. An uncovered code such as
// out-of-memory falls back to "Sending failed: ".
TEST(DescribeFailure, GivesEachFailureItsKindAndASentenceWithTheServersReply) {
    struct Case {
        CURLcode code;
        const char* command;
        const char* reply;
        bool passwordNeedsTls;
        Kind kind;
        const char* sentenceStart;
    } cases[] = {
        {CURLE_ABORTED_BY_CALLBACK, "DATA", "354 go ahead", false, Kind::Cancelled, "Sending was cancelled."},
        {CURLE_COULDNT_RESOLVE_HOST, "", "", false, Kind::Connection,
         "The mail server \"mail.example.org\" could not be found."},
        {CURLE_COULDNT_CONNECT, "", "", false, Kind::Connection,
         "Could not connect to the mail server \"mail.example.org\" on port 587."},
        {CURLE_SEND_ERROR, "DATA", "354 go ahead", false, Kind::Connection,
         "The connection to the mail server \"mail.example.org\" was lost."},
        {CURLE_RECV_ERROR, "EHLO", "", false, Kind::Connection, "The connection to the mail server"},
        {CURLE_SEND_ERROR, "MAIL", "553 5.7.1 Sender rejected", false, Kind::Refused,
         "The server refused the sender \"me@example.org\": 553 5.7.1 Sender rejected"},
        {CURLE_SEND_ERROR, "RCPT", "550 5.1.1 No such user", false, Kind::Refused,
         "The server refused the recipient \"ana@example.org\": 550 5.1.1 No such user"},
        {CURLE_SEND_ERROR, "RCPT", "450 4.2.0 Mailbox busy", false, Kind::Refused,
         "The server refused the recipient \"ana@example.org\": 450 4.2.0 Mailbox busy"},
        {CURLE_SEND_ERROR, "DATA", "554 No thanks", false, Kind::Refused, "The server refused the message: 554 No thanks"},
        {CURLE_RECV_ERROR, "DATA", "552 Too big", false, Kind::Refused, "The server refused the message: 552 Too big"},
        {CURLE_WEIRD_SERVER_REPLY, "", "554 No service", false, Kind::Refused,
         "The server refused the connection: 554 No service"},
        {CURLE_LOGIN_DENIED, "AUTH", "535 5.7.8 Bad credentials", false, Kind::Authentication,
         "The server did not accept the user name or password: 535 5.7.8 Bad credentials"},
        {CURLE_PEER_FAILED_VERIFICATION, "", "", false, Kind::Tls,
         "The server's certificate could not be verified; the server may not be who it claims to be."},
        {CURLE_USE_SSL_FAILED, "EHLO", "250 OK", true, Kind::InsecureLogin,
         "The password was not sent because the connection to the mail server \"mail.example.org\" could not be "
         "encrypted."},
        {CURLE_SSL_CONNECT_ERROR, "STARTTLS", "220 Ready", false, Kind::Tls, "A secure connection to the mail server"},
        {CURLE_OUT_OF_MEMORY, "", "", false, Kind::Other, "Sending failed: "},
    };
    for (const auto& c : cases) {
        // The host, port 587, sender and recipient are fixed so they can appear in the expected
        // sentences; each case supplies the TLS flag, command and reply.
        SendError error = DescribeFailure({c.code, "mail.example.org", 587, "me@example.org", "ana@example.org",
                                           c.passwordNeedsTls, c.command, c.reply, ""});
        EXPECT_EQ(error.kind(), c.kind) << c.code << " " << c.reply;
        // Only the start of each sentence is compared, so later text may change freely.
        EXPECT_TRUE(std::string(error.what()).starts_with(c.sentenceStart)) << error.what();
    }
}

} // namespace
} // namespace quillory::mail
