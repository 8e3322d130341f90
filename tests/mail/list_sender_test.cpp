#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/file_io.h"
#include "mail/list_sender.h"
#include "message_summary.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using testing::SmtpTestServer;
using namespace std::chrono_literals;

const std::string kMessage = "From: me@example.org\r\nSubject: Hello\r\n\r\nDear reader,\r\n";

class TestOwner : public ListSendOwner {
public:
    OutgoingLetter LetterFor(const Recipient& recipient) override {
        return {"me@example.org", recipient.address, kMessage};
    }
    void Waiting(std::chrono::milliseconds duration, bool beforeRetry) override {
        waits.push_back({duration, beforeRetry});
        if (cancelWhenWaiting) cancel = true;
    }
    void Finished(const JournalEntry& entry, const SendError*) override { finished.push_back(entry.line); }
    bool CancelRequested() override { return cancel; }
    TransferObserver& Observer() override { return observer; }

    std::vector<std::pair<std::chrono::milliseconds, bool>> waits;
    std::vector<std::size_t> finished;
    bool cancel = false;
    bool cancelWhenWaiting = false;
    TransferObserver observer;
};

// What a recording server kept: recipient and client port of each message, in order.
struct Received {
    std::string to, port;
};
std::vector<Received> ReceivedIn(const std::string& folder) {
    std::vector<Received> received;
    for (int number = 1;; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "/%04d.json", number);
        auto json = ReadFileBytes(folder + name);
        if (!json) return received;
        auto fields = testing::ParseFlatJson(*json);
        received.push_back({fields["rcpt_tos"], fields["peer_port"]});
    }
}

class ListSenderTest : public ::testing::Test {
protected:
    std::string Inbox(const std::string& name) {
        std::string path = dir.Path(name);
        std::filesystem::create_directory(path);
        return path;
    }
    testing::TempDir dir;
    std::string journal = dir.Path("list.txt.journal");
    TestOwner owner;
};

TEST_F(ListSenderTest, SendsEveryLineKeepsAJournalAndThenTriesTheFailedOnesOnly) {
    std::string list = dir.Write("list.txt", "ana@example.org\r\nbob@example.org\r\n\r\nchloe@example.org\r\ndan@example.org");
    std::string inbox = Inbox("inbox");
    ListSendSettings settings {true, 0, {3, 1ms}};
    {
        SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@example.org", "--defer-recipient",
                               "chloe@example.org:1"});
        ListSendSummary summary = SendList(list, journal, ListStart::FromTheTop, server.Server(), settings, owner);
        EXPECT_EQ(summary.lines, 5u);
        EXPECT_EQ(summary.tried, 5u);
        EXPECT_EQ(summary.sent, 4u);
        EXPECT_EQ(summary.failed, 1u);
        EXPECT_FALSE(summary.cancelled);
    }
    std::vector<Received> received = ReceivedIn(inbox);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].to, "ana@example.org");
    EXPECT_EQ(received[1].to, "<>");  // the blank line, tried like any other
    EXPECT_EQ(received[2].to, "chloe@example.org");
    EXPECT_EQ(received[3].to, "dan@example.org");
    // One connection while it serves: a fresh one after bob's refusal and after chloe's "later".
    EXPECT_NE(received[0].port, received[1].port);
    EXPECT_NE(received[1].port, received[2].port);
    EXPECT_EQ(received[2].port, received[3].port);
    ASSERT_EQ(owner.waits.size(), 1u);
    EXPECT_EQ(owner.waits[0], std::make_pair(1ms, true));

    JournalState state = JournalState::FromFile(journal);
    ASSERT_EQ(state.Failures().size(), 1u);
    EXPECT_EQ(state.Failures()[0].line, 2u);
    EXPECT_EQ(state.Failures()[0].outcome, SendOutcome::Refused);
    EXPECT_EQ(state.Failures()[0].detail.substr(0, 10), "550 5.1.1 ");

    // bob's mailbox exists now: only he gets the letter again.
    std::string again = Inbox("again");
    SmtpTestServer server({"--record", again});
    owner.finished.clear();
    ListSendSummary summary = SendList(list, journal, ListStart::FailedOnly, server.Server(), settings, owner);
    EXPECT_EQ(owner.finished, std::vector<std::size_t> {2});
    ASSERT_EQ(ReceivedIn(again).size(), 1u);
    EXPECT_EQ(ReceivedIn(again)[0].to, "bob@example.org");
    EXPECT_EQ(summary.sentInAll, 5u);
    EXPECT_EQ(summary.failedInAll, 0u);
}

// The program is killed in the middle of a list. The next send goes on after the last
// address in the journal and sends each remaining address exactly once.
TEST_F(ListSenderTest, AfterAKillTheResumeSendsEachRemainingAddressOnce) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "reader" + std::to_string(i) + "@example.org\n";
    std::string list = dir.Write("list.txt", text);
    std::string first = Inbox("first");
    {
        SmtpTestServer server({"--record", first});
        pid_t sender = ::fork();
        ASSERT_GE(sender, 0);
        if (sender == 0) {
            TestOwner childOwner;
            SendList(list, journal, ListStart::FromTheTop, server.Server(), {}, childOwner);
            ::_exit(0);
        }
        for (auto start = std::chrono::steady_clock::now(); JournalState::FromFile(journal).TriedCount() < 10;) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, 120s) << "the list send did not get going";
            std::this_thread::sleep_for(5ms);
        }
        ::kill(sender, SIGKILL);
        ::waitpid(sender, nullptr, 0);
    }
    JournalState killed = JournalState::FromFile(journal);
    std::size_t resume = killed.ResumeLine();
    ASSERT_GE(resume, 11u);
    ASSERT_LE(resume, 60u) << "the kill came too late to leave anything";
    EXPECT_EQ(killed.SentCount(), resume - 1);
    std::set<std::string> reachedFirst;
    for (const Received& r : ReceivedIn(first)) reachedFirst.insert(r.to);
    for (std::size_t line = 1; line < resume; ++line)
        EXPECT_EQ(reachedFirst.count("reader" + std::to_string(line) + "@example.org"), 1u) << line;

    std::string second = Inbox("second");
    SmtpTestServer server({"--record", second});
    ListSendSummary summary = SendList(list, journal, ListStart::Resume, server.Server(), {}, owner);
    std::vector<Received> received = ReceivedIn(second);
    ASSERT_EQ(received.size(), 60 - resume + 1);
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].to, "reader" + std::to_string(resume + i) + "@example.org");
    EXPECT_EQ(summary.sentInAll, 60u);
    EXPECT_EQ(JournalState::FromFile(journal).ResumeLine(), 61u);
}

// Six a minute: the second message waits ten seconds, and a Cancel during the wait
// ends the list with the second address still to be sent.
TEST_F(ListSenderTest, PacingWaitsBetweenMessagesAndACancelEndsTheWait) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@example.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox});
    owner.cancelWhenWaiting = true;
    ListSendSummary summary = SendList(list, journal, ListStart::FromTheTop, server.Server(), {false, 6, {}}, owner);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.sent, 1u);
    ASSERT_EQ(owner.waits.size(), 1u);
    EXPECT_FALSE(owner.waits[0].second);
    EXPECT_GT(owner.waits[0].first, 0ms);
    EXPECT_LE(owner.waits[0].first, 10s);
    EXPECT_EQ(ReceivedIn(inbox).size(), 1u);
    EXPECT_EQ(JournalState::FromFile(journal).ResumeLine(), 2u);
}

TEST_F(ListSenderTest, AnAddressWithAControlCharacterFailsAloneAndTheListGoesOn) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@exa\tmple.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox});
    ListSendSummary summary = SendList(list, journal, ListStart::FromTheTop, server.Server(), {}, owner);
    EXPECT_EQ(summary.sent, 2u);
    ASSERT_EQ(JournalState::FromFile(journal).Failures().size(), 1u);
    EXPECT_NE(JournalState::FromFile(journal).Failures()[0].detail.find("control character"), std::string::npos);
    EXPECT_EQ(ReceivedIn(inbox).size(), 2u);
}

// A list edited since its last send: going on by line number would skip and repeat
// addresses, so only a send from the top is allowed.
TEST_F(ListSenderTest, AJournalOfAnEditedListIsNotContinued) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@example.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@example.org"});
    SendList(list, journal, ListStart::FromTheTop, server.Server(), {}, owner);
    EXPECT_TRUE(JournalFitsList(list, JournalState::FromFile(journal)));

    struct Case {
        const char* what;
        std::string list;
        bool fits;
    } cases[] = {
        {"a line added at the end", "ana@example.org\nbob@example.org\nchloe@example.org\ndan@example.org\n", true},
        {"line ends changed", "ana@example.org\r\nbob@example.org\r\nchloe@example.org", true},
        {"a line inserted", "zoe@example.org\nana@example.org\nbob@example.org\nchloe@example.org\n", false},
        {"an address corrected", "ana@example.org\nbob@example.com\nchloe@example.org\n", false},
        {"cut short", "ana@example.org\nbob@example.org\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("list.txt", c.list);
        EXPECT_EQ(JournalFitsList(list, JournalState::FromFile(journal)), c.fits);
        if (!c.fits) {
            EXPECT_THROW(SendList(list, journal, ListStart::FailedOnly, server.Server(), {}, owner), ListChangedError);
            EXPECT_THROW(SendList(list, journal, ListStart::Resume, server.Server(), {}, owner), ListChangedError);
        }
    }
    EXPECT_EQ(ReceivedIn(inbox).size(), 2u);  // nothing more than the first send's
}

} // namespace
} // namespace quillory::mail
