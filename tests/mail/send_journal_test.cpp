#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "mail/send_journal.h"
#include "mail/send_pacing.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using Outcome = SendOutcome;
using namespace std::chrono_literals;

TEST(SendJournalTest, EntriesComeBackAsWrittenWithTheLatestOutcomeOfEachLine) {
    testing::TempDir dir;
    std::string path = dir.Path("list.txt.journal");
    {
        SendJournal journal(path);
        journal.Record(1, Outcome::Sent, "ana@example.org", "", 1781277600);
        journal.Record(2, Outcome::Refused, "bob@example.org", "550 5.1.1 <bob@example.org>: no such user");
        journal.Record(3, Outcome::Failed, "", "The server refused the recipient \"\".");
        // What a list line may hold, and a reason with line breaks, come back unchanged.
        journal.Record(4, Outcome::Failed, "tab\there\\n not a break", "first\r\nsecond\\");
        journal.Record(5, Outcome::Sent, "chloe@example.org", "");
    }
    {
        SendJournal again(path);  // a later send of the list goes on in the same journal
        again.Record(2, Outcome::Sent, "bob@example.org", "");
    }

    JournalState state = JournalState::FromFile(path);
    EXPECT_EQ(state.TriedCount(), 5u);
    EXPECT_EQ(state.SentCount(), 3u);
    EXPECT_EQ(state.Outcome(2), Outcome::Sent);
    EXPECT_EQ(state.Outcome(6), std::nullopt);
    EXPECT_EQ(state.ResumeLine(), 6u);
    std::vector<JournalEntry> failures = state.Failures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].line, 3u);
    EXPECT_EQ(failures[1].address, "tab\there\\n not a break");
    EXPECT_EQ(failures[1].detail, "first\r\nsecond\\");
    EXPECT_TRUE(state.Matches(5, "chloe@example.org"));
    EXPECT_FALSE(state.Matches(5, "chloe@example.com"));  // the list changed under the journal
    EXPECT_TRUE(state.Matches(6, "anyone"));

    std::string text = dir.Read("list.txt.journal");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "2026-06-12T15:20:00Z\t1\tsent\tana@example.org\t\n");
}

TEST(SendJournalTest, ResumesAtTheFirstLineNeverTried) {
    struct Case {
        std::string journal;
        std::size_t resume;
    } cases[] = {
        {"", 1},
        {"t\t1\tsent\ta\t\n", 2},
        {"t\t1\tsent\ta\t\nt\t2\tfailed\tb\tlost\n", 3},
        {"t\t1\tsent\ta\t\nt\t3\tsent\tc\t\n", 2},
        // Damaged or unknown lines are passed over; a last line without its end was cut short.
        {"t\t1\tsent\ta\t\ngarbage\nt\tx\tsent\tb\t\nt\t2\tsent\tb\t\nt\t3\tse", 3},
        {"t\t1\tmaybe\ta\t\nt\t0\tsent\ta\t\n", 1},
        {"t\t1\tsent\ta\\q\t\n", 1},  // an escape the journal never writes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.journal));
        EXPECT_EQ(JournalState::FromBytes(c.journal).ResumeLine(), c.resume);
        testing::TempDir dir;
        EXPECT_EQ(JournalState::FromFile(dir.Write("j", c.journal)).ResumeLine(), c.resume);
    }
    testing::TempDir dir;
    EXPECT_TRUE(JournalState::FromFile(dir.Path("never-written")).Empty());
}

// A journal whose writer was killed in the middle of a line: the next send closes the
// torn line, and its own entries stand on lines of their own.
TEST(SendJournalTest, ALineCutShortByAKillDoesNotSpoilTheNextEntry) {
    testing::TempDir dir;
    std::string path = dir.Write("j", "2026-12-12T10:00:00Z\t1\tsent\ta@example.org\t\n2026-12-12T10:00:01Z\t2\ts");
    SendJournal(path).Record(2, Outcome::Sent, "b@example.org", "");
    JournalState state = JournalState::FromFile(path);
    EXPECT_EQ(state.SentCount(), 2u);
    EXPECT_EQ(state.ResumeLine(), 3u);
}

// Each entry is in the file once Record returns: killing the writer right after loses
// none of them.
TEST(SendJournalTest, AKilledWriterLosesNoEntryItHasRecorded) {
    testing::TempDir dir;
    std::string path = dir.Path("j");
    int acknowledgements[2];
    ASSERT_EQ(::pipe(acknowledgements), 0);
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(acknowledgements[0]);
        SendJournal journal(path);
        for (std::size_t line = 1;; ++line) {
            journal.Record(line, Outcome::Sent, "reader" + std::to_string(line) + "@example.org", "");
            if (::write(acknowledgements[1], "+", 1) != 1) ::_exit(1);
        }
    }
    ::close(acknowledgements[1]);
    std::size_t acknowledged = 0;
    char byte;
    while (acknowledged < 300 && ::read(acknowledgements[0], &byte, 1) == 1) ++acknowledged;
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ::close(acknowledgements[0]);

    JournalState state = JournalState::FromFile(path);
    ASSERT_EQ(acknowledged, 300u);
    EXPECT_GE(state.SentCount(), acknowledged);
    EXPECT_EQ(state.ResumeLine(), state.SentCount() + 1);
    EXPECT_TRUE(state.Matches(300, "reader300@example.org"));
}

TEST(SendJournalTest, AJournalThatCannotBeCreatedSaysWhere) {
    testing::TempDir dir;
    try {
        SendJournal journal(dir.Path("no-such-folder/j"));
        ADD_FAILURE() << "opened";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir.Path("no-such-folder/j"));
    }
}

TEST(SendPacingTest, ReadsTheLimitAsTyped) {
    struct Case {
        const char* text;
        std::optional<int> limit;
    } cases[] = {{"", 0}, {"  ", 0}, {"30", 30}, {" 30 ", 30}, {"1", 1},
                 {"0", std::nullopt}, {"-5", std::nullopt}, {"30/min", std::nullopt}, {"2.5", std::nullopt},
                 {"99999999999", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(SendPacing::ParseLimit(c.text), c.limit) << c.text;
}

TEST(SendPacingTest, SpacesMessagesSoNoMinuteHoldsMoreThanTheLimit) {
    using Clock = SendPacing::Clock;
    const Clock::time_point start {};

    SendPacing unlimited(0);
    unlimited.Started(start);
    EXPECT_EQ(unlimited.WaitBefore(start), Clock::duration::zero());

    SendPacing thirty(30);  // one message every two seconds
    EXPECT_EQ(thirty.WaitBefore(start), Clock::duration::zero());  // the first goes at once
    thirty.Started(start);
    EXPECT_EQ(thirty.WaitBefore(start + 500ms), 1500ms);
    EXPECT_EQ(thirty.WaitBefore(start + 2s), Clock::duration::zero());
    EXPECT_EQ(thirty.WaitBefore(start + 10s), Clock::duration::zero());  // a slow message owes nothing

    // Starting each message as soon as allowed: never more than the limit in a minute.
    SendPacing seven(7);
    std::vector<Clock::time_point> starts;
    for (Clock::time_point now = start; starts.size() < 30;) {
        now += seven.WaitBefore(now);
        seven.Started(now);
        starts.push_back(now);
        now += 3ms;  // the message itself
    }
    for (std::size_t i = 0; i + 7 < starts.size(); ++i) EXPECT_GE(starts[i + 7] - starts[i], 1min);
    EXPECT_LE(starts[7] - starts[0], 1min + 7 * 3ms);
}

} // namespace
} // namespace quillory::mail
