#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
    void JournalMoved(const std::string& path) override { moved = path; }
    bool CancelRequested() override { return cancel; }
    TransferObserver& Observer() override { return observer; }

    std::vector<std::pair<std::chrono::milliseconds, bool>> waits;
    std::vector<std::size_t> finished;
    std::string moved;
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

// Makes a folder read-only, also for root (who writes in any folder whatever its
// mode, but not in an immutable one); false when that cannot be done here.
bool MakeReadOnly(const std::string& folder) {
    auto writable = [&] {
        const std::string probe = folder + "/.probe";
        if (FILE* file = std::fopen(probe.c_str(), "w")) {
            std::fclose(file);
            std::remove(probe.c_str());
            return true;
        }
        return false;
    };
    ::chmod(folder.c_str(), 0555);
    if (writable() && std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) return false;
    return !writable();
}
void MakeWritable(const std::string& folder) {
    if (std::system(("chattr -i '" + folder + "' 2>/dev/null").c_str()) != 0) {
        // not immutable: the mode alone kept it read-only
    }
    ::chmod(folder.c_str(), 0755);
}

class ListSenderTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("XDG_STATE_HOME", dir.Path("state").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
    std::string Inbox(const std::string& name) {
        std::string path = dir.Path(name);
        std::filesystem::create_directory(path);
        return path;
    }
    // What the journal of `list` (wherever it is kept) says about the list as it is.
    JournalReview Review(const std::string& list) {
        AddressLineSource source(list);
        return ReviewJournal(source, JournalPlacesFor(list).Current());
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
        ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), settings, owner);
        EXPECT_EQ(summary.lines, 5u);
        EXPECT_EQ(summary.tried, 4u);
        EXPECT_EQ(summary.sent, 3u);
        EXPECT_EQ(summary.failed, 1u);
        EXPECT_EQ(summary.skipped, 1u);  // the blank line: no address, no letter
        EXPECT_FALSE(summary.cancelled);
        EXPECT_EQ(summary.journalPath, journal);
    }
    std::vector<Received> received = ReceivedIn(inbox);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].to, "ana@example.org");
    EXPECT_EQ(received[1].to, "chloe@example.org");
    EXPECT_EQ(received[2].to, "dan@example.org");
    // One connection while it serves: a fresh one after bob's refusal and after chloe's "later".
    EXPECT_NE(received[0].port, received[1].port);
    EXPECT_EQ(received[1].port, received[2].port);
    ASSERT_EQ(owner.waits.size(), 1u);
    EXPECT_EQ(owner.waits[0], std::make_pair(1ms, true));

    JournalState state = Review(list).journal;
    EXPECT_NE(dir.Read("list.txt.journal").find("\t3\tskipped\t\tno address, so no letter\n"), std::string::npos);
    ASSERT_EQ(state.Failures().size(), 1u);
    EXPECT_EQ(state.Failures()[0].line, 2u);
    EXPECT_EQ(state.Failures()[0].outcome, SendOutcome::Refused);
    EXPECT_EQ(state.Failures()[0].detail.substr(0, 10), "550 5.1.1 ");

    // bob's mailbox exists now: only he gets the letter again.
    std::string again = Inbox("again");
    SmtpTestServer server({"--record", again});
    owner.finished.clear();
    ListSendSummary summary = SendList(list, ListStart::FailedOnly, server.Server(), settings, owner);
    EXPECT_EQ(owner.finished, std::vector<std::size_t> {2});
    ASSERT_EQ(ReceivedIn(again).size(), 1u);
    EXPECT_EQ(ReceivedIn(again)[0].to, "bob@example.org");
    EXPECT_EQ(summary.sentInAll, 4u);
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
            SendList(list, ListStart::FromTheTop, server.Server(), {}, childOwner);
            ::_exit(0);
        }
        for (auto start = std::chrono::steady_clock::now(); Review(list).journal.EntryCount() < 10;) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, 120s) << "the list send did not get going";
            std::this_thread::sleep_for(5ms);
        }
        ::kill(sender, SIGKILL);
        ::waitpid(sender, nullptr, 0);
    }
    JournalReview killed = Review(list);
    std::size_t resume = killed.haveLetter + 1;
    ASSERT_GE(resume, 11u);
    ASSERT_LE(resume, 60u) << "the kill came too late to leave anything";
    EXPECT_EQ(killed.notTried, 60 - killed.haveLetter);
    for (std::size_t line = 1; line <= 60; ++line)
        EXPECT_EQ(killed.journal.OutcomeAt(line).has_value(), line < resume) << line;
    std::set<std::string> reachedFirst;
    for (const Received& r : ReceivedIn(first)) reachedFirst.insert(r.to);
    for (std::size_t line = 1; line < resume; ++line)
        EXPECT_EQ(reachedFirst.count("reader" + std::to_string(line) + "@example.org"), 1u) << line;

    std::string second = Inbox("second");
    SmtpTestServer server({"--record", second});
    ListSendSummary summary = SendList(list, ListStart::Resume, server.Server(), {}, owner);
    std::vector<Received> received = ReceivedIn(second);
    ASSERT_EQ(received.size(), 60 - resume + 1);
    for (std::size_t i = 0; i < received.size(); ++i)
        EXPECT_EQ(received[i].to, "reader" + std::to_string(resume + i) + "@example.org");
    EXPECT_EQ(summary.sentInAll, 60u);
    EXPECT_EQ(Review(list).notTried, 0u);
}

// Six a minute: the second message waits ten seconds, and a Cancel during the wait
// ends the list with the second address still to be sent.
TEST_F(ListSenderTest, PacingWaitsBetweenMessagesAndACancelEndsTheWait) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@example.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox});
    owner.cancelWhenWaiting = true;
    ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), {false, 6, {}}, owner);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.sent, 1u);
    ASSERT_EQ(owner.waits.size(), 1u);
    EXPECT_FALSE(owner.waits[0].second);
    EXPECT_GT(owner.waits[0].first, 0ms);
    EXPECT_LE(owner.waits[0].first, 10s);
    EXPECT_EQ(ReceivedIn(inbox).size(), 1u);
    EXPECT_EQ(Review(list).haveLetter, 1u);
    EXPECT_EQ(Review(list).notTried, 2u);
}

TEST_F(ListSenderTest, AnAddressWithAControlCharacterFailsAloneAndTheListGoesOn) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@exa\tmple.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox});
    ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), {}, owner);
    EXPECT_EQ(summary.sent, 2u);
    ASSERT_EQ(Review(list).journal.Failures().size(), 1u);
    EXPECT_NE(Review(list).journal.Failures()[0].detail.find("control character"), std::string::npos);
    EXPECT_EQ(ReceivedIn(inbox).size(), 2u);
}

// A list mended and reordered since its last send: the journal knows who has the
// letter by address, so a resume sends to the new and corrected addresses only, and
// says what in the journal no longer fits.
TEST_F(ListSenderTest, AnEditedListGoesOnWithThoseWhoDoNotHaveTheLetter) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@exmple.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@exmple.org"});
    SendList(list, ListStart::FromTheTop, server.Server(), {}, owner);
    ASSERT_EQ(ReceivedIn(inbox).size(), 2u);

    dir.Write("list.txt", "zoe@example.org\nChloe@Example.org\nbob@example.org\nana@example.org\n");
    JournalReview review = Review(list);
    EXPECT_EQ(review.haveLetter, 2u);
    EXPECT_EQ(review.notTried, 2u);
    EXPECT_EQ(review.failed, 0u);
    EXPECT_EQ(review.journal.ForeignCount(), 1u);
    EXPECT_EQ(review.journal.ForeignExamples(), std::vector<std::string> {"bob@exmple.org"});

    SendList(list, ListStart::FailedOnly, server.Server(), {}, owner);
    EXPECT_EQ(ReceivedIn(inbox).size(), 2u);  // the failed address is no longer in the list
    ListSendSummary summary = SendList(list, ListStart::Resume, server.Server(), {}, owner);
    std::vector<Received> received = ReceivedIn(inbox);
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[2].to, "zoe@example.org");
    EXPECT_EQ(received[3].to, "bob@example.org");
    EXPECT_EQ(summary.sentInAll, 4u);
}

// Rows without an address get no letter and are never tried at the server; an address
// listed again gets one letter. Both are in the journal as skipped.
TEST_F(ListSenderTest, RecipientsWithoutAnAddressOrWithARepeatedOneAreSkipped) {
    std::string list = dir.Write("list.txt", "ana@example.org\n\n ANA@example.org\nbob@example.org\n   \n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox});
    ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), {}, owner);
    EXPECT_EQ(summary.sent, 2u);
    EXPECT_EQ(summary.skipped, 3u);
    EXPECT_EQ(summary.tried, 2u);
    EXPECT_EQ(summary.toTry, 2u);
    std::vector<Received> received = ReceivedIn(inbox);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].to, "ana@example.org");
    EXPECT_EQ(received[1].to, "bob@example.org");
    const std::string text = dir.Read("list.txt.journal");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    EXPECT_NE(text.find("\t3\tskipped\t ANA@example.org\tthe same address as line 1"), std::string::npos) << text;
    JournalReview review = Review(list);
    EXPECT_EQ(review.noAddress, 2u);
    EXPECT_EQ(review.repeats, 1u);
    EXPECT_EQ(review.haveLetter, 2u);
    EXPECT_EQ(review.notTried, 0u);
}

// The server has the whole message when the connection drops, before its answer: the
// letter may have arrived, so it is "unknown", and the failed ones only are not sent it
// again unless the person asks for those too.
TEST_F(ListSenderTest, AMessageWhoseAnswerNeverCameIsUnknownAndNotSentAgainUnasked) {
    std::string list = dir.Write("list.txt", "ana@example.org\nbob@example.org\nchloe@example.org\n");
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox, "--drop-after-message", "bob@example.org"});
    ListSendSettings keep {true, 0, {0, 1ms}};
    ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), keep, owner);
    EXPECT_EQ(summary.sent, 2u);
    EXPECT_EQ(summary.unknown, 1u);
    EXPECT_EQ(summary.failed, 0u);
    ASSERT_EQ(ReceivedIn(inbox).size(), 3u);  // bob's message did arrive
    JournalReview review = Review(list);
    EXPECT_EQ(review.unknown, 1u);
    ASSERT_EQ(review.journal.Unknowns().size(), 1u);
    EXPECT_EQ(review.journal.Unknowns()[0].address, "bob@example.org");
    EXPECT_NE(dir.Read("list.txt.journal").find("\t2\tunknown\tbob@example.org\t"), std::string::npos);

    SendList(list, ListStart::FailedOnly, server.Server(), keep, owner);
    SendList(list, ListStart::Resume, server.Server(), keep, owner);
    EXPECT_EQ(ReceivedIn(inbox).size(), 3u);
    SendList(list, ListStart::FailedAndUnknown, server.Server(), keep, owner);
    ASSERT_EQ(ReceivedIn(inbox).size(), 4u);
    EXPECT_EQ(ReceivedIn(inbox)[3].to, "bob@example.org");
}

// "Start again" replaces the journal. Where the list's folder cannot be written, or a
// link stands in the journal's place, the new journal goes to the state folder: the old
// one and the link's target stay as they were, and the next send reads the new one.
TEST_F(ListSenderTest, AJournalThatCannotBeReplacedSafelyIsKeptInTheStateFolder) {
    std::filesystem::create_directory(dir.Path("shared"));
    const std::string list = dir.Write("shared/list.txt", "ana@example.org\nbob@example.org\n");
    const std::string old = "t\t1\tsent\tana@example.org\t\nt\t2\tfailed\tbob@example.org\tlost\n";
    const std::string beside = dir.Write("shared/list.txt.journal", old);
    std::string inbox = Inbox("inbox");
    SmtpTestServer server({"--record", inbox, "--refuse-recipient", "bob@example.org"});
    const std::string kept = JournalPlacesFor(list).kept;
    EXPECT_EQ(kept.rfind(dir.Path("state/quillory/journals/list.txt-"), 0), 0u) << kept;

    if (!MakeReadOnly(dir.Path("shared"))) GTEST_SKIP() << "no read-only folder can be made here";
    ListSendSummary summary = SendList(list, ListStart::FromTheTop, server.Server(), {}, owner);
    MakeWritable(dir.Path("shared"));
    EXPECT_EQ(summary.journalPath, kept);
    EXPECT_EQ(owner.moved, kept);
    EXPECT_EQ(dir.Read("shared/list.txt.journal"), old);
    JournalReview review = Review(list);
    EXPECT_EQ(review.haveLetter, 1u);
    EXPECT_EQ(review.failed, 1u);
    EXPECT_EQ(review.journal.EntryCount(), 2u);  // the new send's two lines, nothing appended to old ones

    // A link in the journal's place: its target, another file of the person's, stays.
    std::filesystem::remove(kept);
    std::filesystem::remove(beside);
    const std::string diary = dir.Write("diary.txt", "my own notes\n");
    std::filesystem::create_symlink(diary, beside);
    owner.moved.clear();
    SendList(list, ListStart::FromTheTop, server.Server(), {}, owner);
    EXPECT_EQ(owner.moved, kept);
    EXPECT_EQ(dir.Read("diary.txt"), "my own notes\n");
    EXPECT_TRUE(std::filesystem::is_symlink(beside));

    // A resume through a link to an old journal: the state folder's new journal takes
    // over what the old one knew, and the old one is not written.
    std::filesystem::remove(kept);
    std::filesystem::remove(beside);
    const std::string elsewhere = dir.Write("elsewhere.journal", "t\t1\tsent\tana@example.org\t\n");
    std::filesystem::create_symlink(elsewhere, beside);
    dir.Write("shared/list.txt", "ana@example.org\ncara@example.org\n");
    const std::size_t before = ReceivedIn(inbox).size();
    SendList(list, ListStart::Resume, server.Server(), {}, owner);
    ASSERT_EQ(ReceivedIn(inbox).size(), before + 1);
    EXPECT_EQ(ReceivedIn(inbox).back().to, "cara@example.org");
    EXPECT_EQ(dir.Read("elsewhere.journal"), "t\t1\tsent\tana@example.org\t\n");
    EXPECT_EQ(Review(list).haveLetter, 2u);
}

} // namespace
} // namespace quillory::mail
