/*
 * Runs TransmitMessage against the Python SMTP test server on loopback and checks what arrives and
 * how failures are reported. The fixture composes one HTML letter with two inline pictures whose
 * bytes contain lone and doubled dot lines. The recording server writes each accepted message as
 * an .eml file and its envelope as a .json file in a temporary inbox, which the tests read back. A
 * RecordingObserver counts connections, running byte totals and cancel polls, and certificates are
 * made lazily once per test. Further tests cover address checks before connecting, certificate
 * verification, per-step time limits, cancellation and unreachable servers.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_io.h"
#include "mail/message_writer.h"
#include "mail/send_error.h"
#include "mail/smtp_connection_plan.h"
#include "mail/smtp_transport.h"
#include "message_summary.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using Kind = SendError::Kind;
using testing::MessageSummary;
using testing::SmtpTestServer;

// Records each callback, so tests can check connection reports, the byte counts passed to Sent,
// and how often cancellation was asked about.
class RecordingObserver : public TransferObserver {
public:
    void Connected() override { ++connected; }
    void Sent(std::size_t bytes) override { sent.push_back(bytes); }
    // Every poll is counted; it cancels only when a test has set cancelWhen and that returns true,
    // so with none set it never cancels.
    bool CancelRequested() override {
        ++cancelQuestions;
        return cancelWhen && cancelWhen();
    }

    int connected = 0;
    std::vector<std::size_t> sent;
    int cancelQuestions = 0;
    std::function<bool()> cancelWhen;
};

// A plain sentence for a person: capitalised, one line, no libcurl jargon.
void ExpectReadableSentence(const std::string& text) {
    // ASSERT returns from this helper at once on an empty text, so text[0] below is never read
    // past the end.
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(text[0]))) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(text.find("CURLE"), std::string::npos) << text;
    // Rejects texts of 20 characters or fewer, such as a bare code or a single word.
    EXPECT_GT(text.size(), 20u) << text;
}

class TransmitMessageTest : public ::testing::Test {
protected:
    TransmitMessageTest() {
        // The inbox must exist before any recording server writes into it.
        std::filesystem::create_directory(inbox);
        // The explicit length 12 keeps the embedded NUL, which the C-string constructor would stop
        // at. The picture thus holds "JPEG", a NUL, CRLF, a lone dot line and "..", then 5000
        // bytes with the high bit set.
        dog = dir.Write("dog.jpg", std::string("JPEG\0\r\n.\r\n..", 12) + std::string(5000, '\x9C'));
        logo = dir.Write("logo.png", "PNG\r\n.\r\n");
        // Lines that look like the end of the data or need dot-stuffing must arrive as written.
        std::string letter = "<p>Dear Ana,</p>\r\n.\r\n..\r\n.hidden\r\n<img src=\"" + dog + " \">\r\n<img src=\"" +
                             logo + " \">\r\nFrom here\r\n.\r\n";
        LetterMessageRequest request{
            "ana@example.org", "me@example.org", "Hello", dir.Write("temp0001.htm", letter), "utf-8", {}, {}};
        // Composing turns the letter's two img references into the pictures list, with the content
        // IDs checked later against the received message.
        composed = ComposeLetterMessage(request);
        message = WriteMessage(composed, 1078650303);
    }

    // Only TLS tests need certificates, so they are made on first use and reused for every later
    // call within the same test.
    const testing::TestCertificates& Certificates() {
        if (!certificates) {
            std::filesystem::create_directory(dir.Path("certs"));
            certificates = testing::MakeTestCertificates(dir.Path("certs"));
        }
        return *certificates;
    }

    // The server names the Nth message with four zero-padded digits, so 1 gives inbox/0001;
    // callers add .eml or .json.
    std::string Received(int number) const {
        char name[16];
        std::snprintf(name, sizeof name, "%04d", number);
        return inbox + "/" + name;
    }

    // Sends the fixture message, expects a SendError of the given kind with a readable sentence,
    // and returns it so callers can inspect its text.
    SendError ExpectFailure(const SmtpServer& server, const std::string& to, Kind kind) {
        try {
            TransmitMessage(server, "me@example.org", to, message, observer);
            ADD_FAILURE() << "sending succeeded";
        } catch (const SendError& e) {
            EXPECT_EQ(e.kind(), kind) << e.what();
            ExpectReadableSentence(e.what());
            return e;
        }
        // Reached only when sending wrongly succeeded, after the failure is recorded; the empty
        // error lets the caller carry on.
        return {Kind::Other, ""};
    }

    testing::TempDir dir;
    // dir is declared first, so it is built before this initialiser calls its Path.
    std::string inbox = dir.Path("inbox");
    std::string dog, logo;
    // Stays empty until Certificates() is first called.
    std::optional<testing::TestCertificates> certificates;
    LetterMessage composed;
    std::string message;
    RecordingObserver observer;
};

TEST_F(TransmitMessageTest, DeliversTheMessageByteForByte) {
    SmtpTestServer server({"--record", inbox});
    TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, observer);

    // Whole-file equality shows that the lone and doubled dot lines survived the transfer and that
    // none ended the data early.
    EXPECT_EQ(ReadFileBytes(Received(1) + ".eml"), message);
    // A missing .json reads as an empty object, so the checks below fail instead of the test
    // crashing.
    auto envelope = testing::ParseFlatJson(ReadFileBytes(Received(1) + ".json").value_or("{}"));
    EXPECT_EQ(envelope["mail_from"], "me@example.org");
    EXPECT_EQ(envelope["rcpt_tos"], "ana@example.org");

    MessageSummary summary(Received(1) + ".eml", {dog, logo});
    EXPECT_EQ(summary["tree"], "multipart/related[multipart/alternative[text/plain,text/html],image/jpg,image/png]");
    EXPECT_EQ(summary["all_crlf"], "true");
    EXPECT_EQ(summary["defects"], "0");
    ASSERT_EQ(composed.pictures.size(), 2u);
    // The HTML must name the pictures by the composed content IDs, in order, and parts 2 and 3
    // must carry those IDs in angle brackets.
    EXPECT_EQ(summary["html_cids"], "cid:" + composed.pictures[0].contentId + ",cid:" + composed.pictures[1].contentId);
    EXPECT_EQ(summary["part.2.content_id"], "<" + composed.pictures[0].contentId + ">");
    EXPECT_EQ(summary["part.3.content_id"], "<" + composed.pictures[1].contentId + ">");
    // The summary was given both source files so it can hash them; each picture part must hash the
    // same as its file.
    EXPECT_EQ(summary["part.2.sha256"], summary["sha256:" + dog]);
    EXPECT_EQ(summary["part.3.sha256"], summary["sha256:" + logo]);

    EXPECT_EQ(observer.connected, 1);
    ASSERT_FALSE(observer.sent.empty());
    // Sorted with no equal neighbours means Sent received strictly growing running totals, and the
    // last one is the full message size.
    EXPECT_TRUE(std::is_sorted(observer.sent.begin(), observer.sent.end()));
    EXPECT_EQ(std::adjacent_find(observer.sent.begin(), observer.sent.end()), observer.sent.end());
    EXPECT_EQ(observer.sent.back(), message.size());
}

// Each call opens its own connection, so the refused address leaves the later sends unaffected.
TEST_F(TransmitMessageTest, UsesAFreshConnectionForEachAddressSoAFailureDoesNotSpread) {
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@example.org"});
    SendError refused = ExpectFailure(server.Server(), "bob@example.org", Kind::Refused);
    EXPECT_NE(std::string(refused.what()).find("\"bob@example.org\": 550 5.1.1"), std::string::npos)
        << refused.what();
    // A blank address goes out as RCPT TO:<>; this server takes it (and records "<>").
    TransmitMessage(server.Server(), "me@example.org", "", message, observer);
    // A mixed-case address with a plus tag must reach the server exactly as written.
    TransmitMessage(server.Server(), "me@example.org", "Ana.Example+letters@Example.ORG", message, observer);

    // The refused send recorded nothing, so the blank recipient is record 1 and the next send is
    // record 2.
    EXPECT_EQ(testing::ParseFlatJson(ReadFileBytes(Received(1) + ".json").value_or("{}"))["rcpt_tos"], "<>");
    EXPECT_EQ(testing::ParseFlatJson(ReadFileBytes(Received(2) + ".json").value_or("{}"))["rcpt_tos"],
              "Ana.Example+letters@Example.ORG");
    // A third record would mean the refused message had been delivered after all.
    EXPECT_FALSE(FileExists(Received(3) + ".json"));
}

// The copies go to the server as further recipients of the one message; a copy the
// server refuses stops the message and is named, not the recipient.
TEST_F(TransmitMessageTest, SendsTheCopiesAsFurtherRecipientsOfTheOneMessage) {
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "gone@example.org"});
    // One message is recorded, with the copies after the main recipient in the order given.
    TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, observer,
                    {"bruno@example.org", "archive@example.org"});
    auto envelope = testing::ParseFlatJson(ReadFileBytes(Received(1) + ".json").value_or("{}"));
    EXPECT_EQ(envelope["rcpt_tos"], "ana@example.org,bruno@example.org,archive@example.org");
    EXPECT_EQ(ReadFileBytes(Received(1) + ".eml"), message);

    try {
        TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, observer,
                        {"gone@example.org"});
        ADD_FAILURE() << "sent";
    } catch (const SendError& error) {
        EXPECT_EQ(error.kind(), Kind::Refused);
        EXPECT_NE(std::string(error.what()).find("\"gone@example.org\": 550"), std::string::npos) << error.what();
    }
    // The refused copy stopped the whole message, so no second record exists.
    EXPECT_FALSE(FileExists(Received(2) + ".json"));
    // A line break in a copy is refused before anything is said to the server.
    EXPECT_THROW(TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, observer,
                                 {"x@example.org>\r\nRCPT TO:<hidden@example.org"}),
                 SendError);
    // Still no second record: the bad copy never reached the server.
    EXPECT_FALSE(FileExists(Received(2) + ".json"));
}

// A pasted line break must not end MAIL FROM or RCPT TO and start commands of its own.
TEST_F(TransmitMessageTest, RefusesAddressesWithControlCharactersBeforeConnecting) {
    SmtpTestServer server({"--record", inbox});
    // Holds a whole hidden transaction: an extra recipient, DATA, a body ended by a dot line, and
    // a new MAIL FROM. It would all run if its CR LF reached the server.
    const std::string smuggling =
        "me@example.org>\r\nRCPT TO:<hidden@example.org>\r\nDATA\r\nSubject: smuggled\r\n"
        "\r\nhidden\r\n.\r\nMAIL FROM:<me@example.org";
    struct Case {
        std::string from, to;
    } cases[] = {
        {smuggling, "ana@example.org"},
        {"me@example.org", "ana@example.org>\r\nRCPT TO:<hidden@example.org"},
        {"me@example.org", "ana@example.org\n"},
        {"me@example.org\t", "ana@example.org"},
    };
    // Each case puts a CR, LF or tab into the sender or recipient. Each must fail as an Address
    // error that mentions a control character.
    for (const auto& c : cases) {
        try {
            TransmitMessage(server.Server(), c.from, c.to, message, observer);
            ADD_FAILURE() << "sent from " << c.from << " to " << c.to;
        } catch (const SendError& error) {
            EXPECT_EQ(error.kind(), Kind::Address);
            EXPECT_NE(std::string(error.what()).find("control character"), std::string::npos) << error.what();
        }
    }
    // Connected was never reported and nothing was recorded, so the check ran before any
    // connection.
    EXPECT_EQ(observer.connected, 0);
    EXPECT_FALSE(FileExists(Received(1) + ".json"));
}

// Each case starts its own server with flags that make one step fail, and the expected sentence
// quotes the server's reply where there is one.
TEST_F(TransmitMessageTest, ReportsWhatTheServerDidAsAKindAndASentence) {
    struct Case {
        const char* what;
        std::vector<std::string> flags;
        Kind kind;
        const char* inSentence;
        // Empty by default, so only the last two cases log in; the case expecting 530 sends
        // nothing while the server wants a login.
        std::string user = "", password = "";
    } cases[] = {
        {"recipient refused", {"--refuse-recipient", "ana@example.org"}, Kind::Refused,
         "The server refused the recipient \"ana@example.org\": 550 5.1.1 <ana@example.org>: Recipient address "
         "rejected"},
        {"DATA refused", {"--refuse-data-command"}, Kind::Refused,
         "The server refused the message: 554 5.3.0 No messages accepted here"},
        {"message refused after its end", {"--refuse-message"}, Kind::Refused,
         "The server refused the message: 554 5.6.0 Message content rejected"},
        {"connection closed during DATA", {"--close-during-data"}, Kind::Connection, "was lost"},
        {"login needed but not given", {"--auth", "ana:right"}, Kind::Refused,
         "The server refused the sender \"me@example.org\": 530"},
        {"wrong password", {"--auth", "ana:right"}, Kind::Authentication,
         "The server did not accept the user name or password", "ana", "wrong"},
        {"unknown user", {"--auth", "ana:right"}, Kind::Authentication,
         "The server did not accept the user name or password", "bob", "right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpTestServer server(c.flags);
        SmtpServer settings = server.Server();
        settings.user = c.user;
        // The case's credentials replace those in the record from Server().
        settings.password = c.password;
        SendError error = ExpectFailure(settings, "ana@example.org", c.kind);
        EXPECT_NE(std::string(error.what()).find(c.inSentence), std::string::npos) << error.what();
        // When a password was given, the sentence must not contain it, so "wrong" may not appear.
        if (!c.password.empty()) {
            EXPECT_EQ(std::string(error.what()).find(c.password), std::string::npos) << "password in the message";
        }
    }
}

// A login without TLS succeeds here only because the server is on loopback, where STARTTLS stays
// optional.
TEST_F(TransmitMessageTest, LogsInAndUsesStartTlsWhenTheServerOffersIt) {
    struct Case {
        const char* what;
        bool tls;
        std::string user, password;
    } cases[] = {
        {"plain, no login", false, "", ""},
        {"plain with login (loopback only)", false, "ana", "right"},
        {"STARTTLS", true, "", ""},
        {"STARTTLS with login", true, "ana", "right"},
    };
    // Counts accepted messages, so each case reads its own record: 0001, then 0002, and so on.
    int received = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> flags {"--record", inbox};
        if (!c.user.empty()) flags.insert(flags.end(), {"--auth", "ana:right"});
        // The server presents the certificate signed by the test CA, which the client trusts
        // through caFile only in the TLS cases.
        if (c.tls) flags.insert(flags.end(), {"--tls-cert", Certificates().signedCert, "--tls-key", Certificates().signedKey});
        SmtpTestServer server(flags);
        SmtpServer settings = server.Server();
        settings.user = c.user;
        settings.password = c.password;
        settings.caFile = c.tls ? Certificates().caFile : "";
        TransmitMessage(settings, "me@example.org", "ana@example.org", message, observer);

        auto envelope = testing::ParseFlatJson(ReadFileBytes(Received(++received) + ".json").value_or("{}"));
        // These facts come from the server's record, since TransmitMessage does not report them.
        EXPECT_EQ(envelope["tls"], c.tls ? "true" : "false");
        EXPECT_EQ(envelope["authenticated"], c.user.empty() ? "false" : "true");
        EXPECT_EQ(ReadFileBytes(Received(received) + ".eml"), message);
    }
}

// In the first case a self-signed certificate fails even though the test CA is trusted. In the
// second the certificate is signed by the test CA, but caFile is empty, so only the system's CAs
// count.
TEST_F(TransmitMessageTest, RefusesAServerWhoseCertificateDoesNotVerify) {
    struct Case {
        const char* what;
        bool selfSigned;
        bool trustTestCa;
    } cases[] = {
        {"self-signed certificate", true, true},
        {"certificate of a CA the system does not know", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& certs = Certificates();
        SmtpTestServer server({"--record", inbox, "--tls-cert", c.selfSigned ? certs.selfSignedCert : certs.signedCert,
                               "--tls-key", c.selfSigned ? certs.selfSignedKey : certs.signedKey});
        SmtpServer settings = server.Server();
        settings.caFile = c.trustTestCa ? certs.caFile : "";
        SendError error = ExpectFailure(settings, "ana@example.org", Kind::Tls);
        EXPECT_TRUE(std::string(error.what()).starts_with("The server's certificate could not be verified"))
            << error.what();
    }
    // Connected stayed at zero through both refusals, and no message was recorded.
    EXPECT_EQ(observer.connected, 0);
    EXPECT_FALSE(FileExists(Received(1) + ".eml"));
}

TEST_F(TransmitMessageTest, CancelEndsTheWaitForASilentServer) {
    // The server never answers, so without a cancel the send would wait indefinitely.
    SmtpTestServer server({"--silent"});
    auto start = std::chrono::steady_clock::now();
    // Polls answer no for the first second and yes after it.
    observer.cancelWhen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(1); };
    // Sending runs on its own thread so this one can bound the wait.
    auto sending = std::async(std::launch::async, [&] {
        TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, observer);
    });
    // A generous guard, not a timing goal: without Cancel the call would wait for ever.
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "Cancel was not honoured";
    try {
        sending.get();
        FAIL() << "sending succeeded";
    } catch (const SendError& e) {
        EXPECT_EQ(e.kind(), Kind::Cancelled);
        ExpectReadableSentence(e.what());
    }
    // No connection was reported, since the server never answered; the repeated polls show
    // cancellation was checked while waiting.
    EXPECT_EQ(observer.connected, 0);
    EXPECT_GT(observer.cancelQuestions, 2);  // asked again and again while the server said nothing
}

TEST_F(TransmitMessageTest, ReportsServersThatCannotBeReached) {
    // Binding loopback port 0 lets the system choose a free port, read back through getsockname.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    std::string closedPort = std::to_string(ntohs(address.sin_port));
    ::close(probe);  // bound, never listened on: connecting is refused

    // The sentence must name the refused port.
    SendError refused = ExpectFailure({"127.0.0.1", closedPort, "", "", ""}, "ana@example.org", Kind::Connection);
    EXPECT_NE(std::string(refused.what()).find("port " + closedPort), std::string::npos) << refused.what();
    // The .invalid top-level name is reserved and never resolves, so the lookup fails.
    SendError unknown = ExpectFailure({"no-such-host.invalid", "25", "", "", ""}, "ana@example.org", Kind::Connection);
    EXPECT_NE(std::string(unknown.what()).find("\"no-such-host.invalid\" could not be found"), std::string::npos)
        << unknown.what();
    // A non-numeric port fails while planning, before any connection.
    ExpectFailure({"127.0.0.1", "twenty-five", "", "", ""}, "ana@example.org", Kind::InvalidPort);
    EXPECT_EQ(observer.connected, 0);
}

// Sent throws on its first call; the logic_error must reach the caller unchanged rather than as a
// SendError.
TEST_F(TransmitMessageTest, AnObserversExceptionStopsSendingAndReachesTheCaller) {
    struct Throwing : TransferObserver {
        void Sent(std::size_t) override { throw std::logic_error("observer failed"); }
    } throwing;
    SmtpTestServer server({"--record", inbox});
    EXPECT_THROW(TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, throwing),
                 std::logic_error);
}

} // namespace
} // namespace quillory::mail

namespace quillory::mail {
namespace {

// Hands the transfer's immediate cancel to the test thread; never cancels by itself.
class CancelNowObserver : public TransferObserver {
public:
    // Atomic because the sending thread writes it while the test thread polls it.
    void Sent(std::size_t bytes) override { sent = bytes; }
    // A promise takes one value, so a second handover would throw future_error.
    void CancelAvailable(std::function<void()> cancelNow) override { handed.set_value(std::move(cancelNow)); }

    std::atomic<std::size_t> sent {0};
    std::promise<std::function<void()>> handed;
};

// A limit gives three second counts: to connect, to wait for a reply, and without progress while
// the message goes out; each case lowers one. A held end-of-message reply reports "did not
// confirm" under the reply limit but "made no progress" under the message limit.
TEST_F(TransmitMessageTest, EachStepHasATimeLimitWithItsOwnSentence) {
    struct Case {
        std::vector<std::string> flags;
        TimeLimits limits;
        std::string sentence;
    };
    const Case cases[] = {
        {{"--silent"}, {1, 300, 180}, "No connection to the mail server \"127.0.0.1\" could be made within 1 second."},
        {{"--hold-reply", "RCPT"}, {60, 2, 180},
         "The mail server \"127.0.0.1\" did not answer the RCPT command within 2 seconds."},
        {{"--hold-reply", "END"}, {60, 2, 180},
         "The mail server \"127.0.0.1\" did not confirm the message within 2 seconds."},
        {{"--hold-reply", "END"}, {60, 300, 2},
         "Sending the message to the mail server \"127.0.0.1\" made no progress for 2 seconds."},
    };
    for (const Case& c : cases) {
        SmtpTestServer server(c.flags);
        SmtpServer settings = server.Server();
        settings.limits = c.limits;
        SendError error = ExpectFailure(settings, "ana@example.org", Kind::TimedOut);
        // The whole sentence must match, including "1 second" in the singular against "2 seconds".
        EXPECT_EQ(error.what(), c.sentence);
    }
}

// The server holds its reply after the message ends, so only cutting the connection ends the wait
// early.
TEST_F(TransmitMessageTest, CancelCutsTheConnectionWhileTheServerSitsOnTheMessage) {
    SmtpTestServer server({"--hold-reply", "END"});
    CancelNowObserver watcher;
    auto handed = watcher.handed.get_future();
    auto sending = std::async(std::launch::async, [&] {
        TransmitMessage(server.Server(), "me@example.org", "ana@example.org", message, watcher);
    });
    // The 20-second bound stops the test if the cut function is never handed over.
    ASSERT_EQ(handed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::function<void()> cancelNow = handed.get();
    // Polls every 50 ms, at most 400 times (about 20 seconds), until the whole message has been
    // reported sent.
    for (int wait = 0; wait < 400 && watcher.sent < message.size(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(watcher.sent, message.size()) << "the message went out; the server now holds its reply for a minute";
    // Cuts from the test thread while the sending thread waits for the held reply.
    cancelNow();
    // A generous guard, not a timing goal: without the cut the call would wait a minute.
    ASSERT_EQ(sending.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the cut was not honoured";
    try {
        sending.get();
        FAIL() << "sending succeeded";
    } catch (const SendError& e) {
        EXPECT_EQ(e.kind(), Kind::Cancelled) << e.what();
    }
    cancelNow();  // harmless once the call has returned
}

// Values are read from the [SMTP time limits] section. A zero or non-numeric value falls back to
// the usual 300 or 180, and an empty document gives the usual 60 for connect.
TEST(TimeLimitsTest, ComeFromTheSettingsFileWithTheUsualOnesForTheRest) {
    TimeLimits read = ReadTimeLimits(ProfileDocument("[SMTP time limits]\r\nConnect=15\r\nReply=0\r\nMessage=x\r\n"));
    EXPECT_EQ(read.connect, 15);
    EXPECT_EQ(read.reply, 300);
    EXPECT_EQ(read.message, 180);
    TimeLimits none = ReadTimeLimits(ProfileDocument());
    EXPECT_EQ(none.connect, 60);
}

} // namespace
} // namespace quillory::mail
