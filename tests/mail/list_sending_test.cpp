// Sending many messages: one connection for a list, and refusals that only say "later".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "mail/send_error.h"
#include "mail/send_journal.h"
#include "mail/smtp_transport.h"
#include "mail/temporary_refusal.h"
#include "message_summary.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using Kind = SendError::Kind;
using testing::SmtpTestServer;
using namespace std::chrono_literals;

// The last line is a lone dot, which SMTP reads as the end of the data unless it is escaped in
// transit; the first test compares the recorded file with these bytes exactly.
const std::string kMessage = "From: me@example.org\r\nSubject: Hello\r\n\r\nDear reader,\r\n.\r\n";

// Each test gets its own temporary directory; the server started with --record writes each message
// it keeps there as a numbered .eml and a .json that holds, among other fields, its peer port and
// recipients.
class ListSendingTest : public ::testing::Test {
protected:
    // Runs after the members below are set up, so inbox already names a path inside dir, and the
    // server is given a folder that exists.
    ListSendingTest() { std::filesystem::create_directory(inbox); }

    // The client port of each message the server kept, in order: one port, one connection.
    std::vector<std::string> ConnectionsOfReceived() const {
        std::vector<std::string> ports;
        // Reads 0001.json, 0002.json and on until the first number with no file, so a gap ends the
        // list.
        for (int number = 1;; ++number) {
            char name[32];
            std::snprintf(name, sizeof name, "/%04d.json", number);
            auto json = ReadFileBytes(inbox + name);
            if (!json) return ports;
            ports.push_back(testing::ParseFlatJson(*json)["peer_port"]);
        }
    }
    // Four ports that are all equal count as 1, which means one connection.
    static std::size_t Distinct(const std::vector<std::string>& ports) {
        return std::set<std::string>(ports.begin(), ports.end()).size();
    }

    testing::TempDir dir;
    // Declared after dir, so dir is constructed first and can give the path.
    std::string inbox = dir.Path("inbox");
    TransferObserver observer;
};

TEST_F(ListSendingTest, ASessionSendsTheMessagesOfAListOnOneConnection) {
    SmtpTestServer server({"--record", inbox});
    {
        SmtpSession session(server.Server());
        for (const char* to : {"ana@example.org", "bob@example.org", "chloe@example.org", "dan@example.org"})
            session.Transmit("me@example.org", to, kMessage, observer);
    }
    std::vector<std::string> ports = ConnectionsOfReceived();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(Distinct(ports), 1u);
    // Number 0004 is the last message sent, so the files follow send order; value_or turns a
    // missing file into an empty object rather than throwing.
    EXPECT_EQ(ReadFileBytes(inbox + "/0004.eml"), kMessage);
    EXPECT_EQ(testing::ParseFlatJson(ReadFileBytes(inbox + "/0004.json").value_or("{}"))["rcpt_tos"],
              "dan@example.org");
}

TEST_F(ListSendingTest, WithoutASessionEachMessageHasItsOwnConnection) {
    SmtpTestServer server({"--record", inbox});
    for (const char* to : {"ana@example.org", "bob@example.org", "chloe@example.org"})
        TransmitMessage(server.Server(), "me@example.org", to, kMessage, observer);
    EXPECT_EQ(Distinct(ConnectionsOfReceived()), 3u);
}

// After a refusal the conversation may be anywhere: the next message starts afresh, and
// the refusal does not spread to it.
TEST_F(ListSendingTest, AfterAFailureTheSessionGoesOnWithAFreshConnection) {
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@example.org"});
    SmtpSession session(server.Server());
    session.Transmit("me@example.org", "ana@example.org", kMessage, observer);
    session.Transmit("me@example.org", "chloe@example.org", kMessage, observer);
    try {
        session.Transmit("me@example.org", "bob@example.org", kMessage, observer);
        // Reached only if Transmit returned instead of throwing.
        ADD_FAILURE() << "bob was not refused";
    } catch (const SendError& error) {
        EXPECT_EQ(error.kind(), Kind::Refused);
        EXPECT_EQ(error.replyCode(), 550);
        EXPECT_EQ(OutcomeOf(error), SendOutcome::Refused);
        EXPECT_EQ(DetailOf(error), "550 5.1.1 <bob@example.org>: Recipient address rejected: no such user");
    }
    session.Transmit("me@example.org", "dan@example.org", kMessage, observer);
    session.Transmit("me@example.org", "eve@example.org", kMessage, observer);
    // Four files, not five, because the refused message is not recorded; the first two share one
    // port and the last two share another.
    std::vector<std::string> ports = ConnectionsOfReceived();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_NE(ports[1], ports[2]);
    EXPECT_EQ(ports[2], ports[3]);
}

TEST_F(ListSendingTest, AServerThatIsGoneCountsAsAFailureNotARefusal) {
    std::string port;
    {
        // The server is stopped at the end of this block, leaving a port that nothing listens on.
        SmtpTestServer first({"--record", inbox});
        port = first.Port();
    }
    SmtpSession session({"127.0.0.1", port, "", "", ""});
    try {
        session.Transmit("me@example.org", "ana@example.org", kMessage, observer);
        ADD_FAILURE() << "sent to a server that is not there";
    } catch (const SendError& error) {
        EXPECT_EQ(error.kind(), Kind::Connection);
        EXPECT_EQ(OutcomeOf(error), SendOutcome::Failed);
        // With no reply from a server, the detail is the error text and the reply code is 0.
        EXPECT_EQ(DetailOf(error), error.what());
        EXPECT_EQ(error.replyCode(), 0);
    }
}

// Greylisting: "450 try again later" twice, then the server takes the message.
TEST_F(ListSendingTest, ATemporaryRefusalIsTriedAgainAfterAPause) {
    // Expected values follow from the rule: while waits go on, attempts are at most retries plus
    // one; a cancelled wait ends things after the first attempt; a 550 is never tried again.
    struct Case {
        const char* what;
        std::vector<std::string> flags;
        int retries;
        bool waitGoesOn;
        int attempts;      // made in all
        int replyCode;     // of the refusal that stands; 0 when the message went out
    } cases[] = {
        {"taken on the third attempt", {"--defer-recipient", "ana@example.org:2"}, 3, true, 3, 0},
        {"still refused after the retries", {"--defer-recipient", "ana@example.org:9"}, 2, true, 3, 450},
        {"the wait is cancelled", {"--defer-recipient", "ana@example.org:2"}, 3, false, 1, 450},
        {"refused for good: not tried again", {"--refuse-recipient", "ana@example.org"}, 3, true, 1, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A record folder for each case, named after it, so one case's files never count for the
        // next.
        std::vector<std::string> flags = {"--record", dir.Path(std::string("inbox-") + c.what)};
        std::filesystem::create_directory(flags[1]);
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        SmtpTestServer server(flags);
        SmtpSession session(server.Server());
        int attempts = 0;
        std::vector<std::chrono::milliseconds> pauses;
        // Up to c.retries further attempts, each after a 5 ms pause; the wait callback below only
        // records the pause and answers whether to go on.
        RetryRule rule {c.retries, 5ms};
        int replyCode = 0;
        try {
            int made = SendWithRetries(
                [&] {
                    ++attempts;
                    session.Transmit("me@example.org", "ana@example.org", kMessage, observer);
                },
                rule,
                [&](std::chrono::milliseconds pause) {
                    pauses.push_back(pause);
                    return c.waitGoesOn;
                });
            // On success, the count SendWithRetries returns must equal the attempts the lambda
            // counted.
            EXPECT_EQ(made, attempts);
        } catch (const SendError& error) {
            EXPECT_EQ(error.kind(), Kind::Refused);
            // Temporary exactly when the code is 4xx: 450 / 100 is 4, while 550 / 100 is 5.
            EXPECT_EQ(IsTemporaryRefusal(error), error.replyCode() / 100 == 4);
            replyCode = error.replyCode();
        }
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(replyCode, c.replyCode);
        // Pauses: none for 550; one before each retry, attempts - 1, while waits go on (3 attempts
        // give 2); exactly the one refused wait when cancelled.
        EXPECT_EQ(pauses.size(), static_cast<size_t>(c.replyCode == 550 ? 0 : c.waitGoesOn ? c.attempts - 1 : 1));
        for (auto pause : pauses) EXPECT_EQ(pause, 5ms);
        // A first recorded message exists only in the case where the message went out.
        EXPECT_EQ(FileExists(flags[1] + "/0001.eml"), c.replyCode == 0);
    }
}

} // namespace
} // namespace quillory::mail
