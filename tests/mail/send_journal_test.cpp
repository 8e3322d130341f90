#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

ListAddresses Addresses(std::initializer_list<std::string_view> addresses) {
    ListAddresses list;
    for (std::string_view address : addresses) list.Add(address);
    list.Seal();
    return list;
}

TEST(SendJournalTest, EntriesComeBackAsWrittenWithTheLatestOutcomeOfEachAddress) {
    testing::TempDir dir;
    std::string path = dir.Path("list.txt.journal");
    {
        SendJournal journal(path);
        journal.Record(1, Outcome::Sent, "ana@example.org", "", 1781277600);
        journal.Record(2, Outcome::Refused, "bob@example.org", "550 5.1.1 <bob@example.org>: no such user");
        journal.Record(3, Outcome::Skipped, "", "no address, so no letter");
        // What a list line may hold, and a reason with line breaks, come back unchanged.
        journal.Record(4, Outcome::Failed, "tab\there\\n not a break", "first\r\nsecond\\");
        journal.Record(5, Outcome::Unknown, "chloe@example.org", "The connection was lost.");
        journal.Record(6, Outcome::Sent, "dan@example.org", "");
    }
    {
        SendJournal again(path);  // a later send of the list goes on in the same journal
        again.Record(2, Outcome::Sent, "bob@example.org", "");
    }
    // The list as it is now: reordered, one address in other letters, one repeated.
    ListAddresses list = Addresses({"Chloe@Example.org", "", "bob@example.org", "tab\there\\n not a break",
                                    " ana@example.org ", "eve@example.org", "bob@example.org", "dan@example.org"});
    EXPECT_EQ(list.FirstWithAddressOf(7), 3u);
    EXPECT_EQ(list.FirstWithAddressOf(2), 0u);

    JournalState state = JournalState::FromFile(path, list);
    EXPECT_EQ(state.EntryCount(), 6u);
    EXPECT_EQ(state.SentCount(), 3u);
    EXPECT_EQ(state.OutcomeAt(3), Outcome::Sent);
    EXPECT_EQ(state.OutcomeAt(5), Outcome::Sent);
    EXPECT_EQ(state.OutcomeAt(1), Outcome::Unknown);
    EXPECT_EQ(state.OutcomeAt(6), std::nullopt);
    EXPECT_EQ(state.ForeignCount(), 0u);
    std::vector<JournalEntry> failures = state.Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].line, 4u);
    EXPECT_EQ(failures[0].address, "tab\there\\n not a break");
    EXPECT_EQ(failures[0].detail, "first\r\nsecond\\");
    ASSERT_EQ(state.Unknowns().size(), 1u);
    EXPECT_EQ(state.Unknowns()[0].address, "chloe@example.org");

    std::string text = dir.Read("list.txt.journal");
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "2026-06-12T15:20:00Z\t1\tsent\tana@example.org\t\n");
}

// A letter with copies keeps its envelope in the journal: after the row's print, or after
// an empty one for a line of an address list; older lines without it read as before.
TEST(SendJournalTest, TheCopiesOfALetterStayInItsLine) {
    testing::TempDir dir;
    const std::string path = dir.Path("list.csv.journal");
    {
        SendJournal journal(path);
        journal.Record(1, Outcome::Sent, "ana@example.org", "", 1781277600, 0xab, "Cc: bo@example.org; Bcc: me@example.org");
        journal.Record(2, Outcome::Refused, "cy@example.org", "550 no", 1781277600, 0, "Bcc: me@example.org");
        journal.Record(3, Outcome::Sent, "dee@example.org", "", 1781277600, 0xcd);
    }
    EXPECT_EQ(dir.Read("list.csv.journal"),
              "2026-06-12T15:20:00Z\t1\tsent\tana@example.org\t\t00000000000000ab\tCc: bo@example.org; Bcc: me@example.org\n"
              "2026-06-12T15:20:00Z\t2\trefused\tcy@example.org\t550 no\t\tBcc: me@example.org\n"
              "2026-06-12T15:20:00Z\t3\tsent\tdee@example.org\t\t00000000000000cd\n");
    JournalState state =
        JournalState::FromFile(path, Addresses({"ana@example.org", "cy@example.org", "dee@example.org"}));
    EXPECT_EQ(state.SentCount(), 2u);
    EXPECT_EQ(state.DamagedCount(), 0u);
    ASSERT_EQ(state.Failures().size(), 1u);
    EXPECT_EQ(state.Failures()[0].copies, "Bcc: me@example.org");
}

// Whatever the journal holds, it is read against the list: its numbers cost nothing,
// lines about other addresses are counted and named, damaged ones counted.
TEST(SendJournalTest, ReadsAnyJournalAgainstTheListAndCountsWhatDoesNotFit) {
    const ListAddresses list = Addresses({"a@x.org", "b@x.org", "c@x.org"});
    struct Case {
        std::string journal;
        std::size_t sent, failed, foreign, damaged;
    } cases[] = {
        {"", 0, 0, 0, 0},
        {"t\t1\tsent\ta@x.org\t\nt\t2\tfailed\tb@x.org\tlost\n", 1, 1, 0, 0},
        {"t\t1\tsent\t\t\nt\t2\trefused\t  \t550 no such user\n", 0, 0, 0, 0},  // blank lines of older sends
        // Damaged or unknown lines are passed over; a last line without its end was cut short.
        {"t\t1\tsent\ta@x.org\t\ngarbage\nt\tx\tsent\tb@x.org\t\nt\t2\tsent\tb@x.org\t\nt\t3\tse", 2, 0, 0, 2},
        {"t\t1\tmaybe\ta@x.org\t\nt\t0\tsent\ta@x.org\t\nt\t1\tsent\ta\\q\t\n", 0, 0, 0, 3},
        // Numbers far beyond the list: the address decides, and no memory follows the number.
        {"t\t4294967296\tsent\ta@x.org\t\nt\t200000000\tsent\tzed@x.org\t\n", 1, 0, 1, 0},
        {"t\t99999999999999999999999\tsent\ta@x.org\t\n", 0, 0, 0, 1},
        // The address as written in another case or with spaces is the same address.
        {"t\t3\tsent\t C@X.ORG \t\nt\t3\tskipped\tc@x.org\tlisted before\n", 1, 0, 0, 0},
        {"t\t1\trefused\told@x.org\t550\nt\t2\tsent\tother@x.org\t\nt\t3\tsent\tthird@x.org\t\n"
         "t\t4\tsent\tfourth@x.org\t\n",
         0, 0, 4, 0},
        {std::string(200 * 1024, 'x') + "\nt\t1\tsent\ta@x.org\t\n", 1, 0, 0, 1},  // a line too long to be one
        // A sixth field is the row's print: sixteen hex digits, nothing else; a seventh the
        // copies, and no eighth.
        {"t\t1\tsent\ta@x.org\t\t00000000000000ff\nt\t2\tsent\tb@x.org\t\t0ff\n"
         "t\t3\tsent\tc@x.org\t\t00000000000000fg\nt\t3\tsent\tc@x.org\t\t00000000000000ff\tCc: d@x.org\tmore\n",
         1, 0, 0, 3},
        // The copies, after the print or an empty one; a seventh field that names none is damaged.
        {"t\t1\tsent\ta@x.org\t\t00000000000000ff\tCc: d@x.org; Bcc: e@x.org\n"
         "t\t2\tsent\tb@x.org\t\t\tBcc: e@x.org\nt\t3\tsent\tc@x.org\t\t\tmore\n",
         2, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.journal.substr(0, 120)));
        JournalState state = JournalState::FromBytes(c.journal, list);
        testing::TempDir dir;
        JournalState fromFile = JournalState::FromFile(dir.Write("j", c.journal), list);
        for (const JournalState* read : {&state, &fromFile}) {
            EXPECT_EQ(read->SentCount(), c.sent);
            EXPECT_EQ(read->FailedCount(), c.failed);
            EXPECT_EQ(read->ForeignCount(), c.foreign);
            EXPECT_EQ(read->DamagedCount(), c.damaged);
        }
    }
    JournalState other = JournalState::FromBytes(
        "t\t1\trefused\told@x.org\t550\nt\t2\tsent\tother@x.org\t\nt\t3\tsent\tthird@x.org\t\n"
        "t\t4\tsent\tfourth@x.org\t\n",
        list);
    EXPECT_EQ(other.ForeignExamples(), (std::vector<std::string> {"old@x.org", "other@x.org", "third@x.org"}));
    // A row whose address was mended since is known again by its print, or, for rows
    // without one (an address list), by its number.
    JournalState mended = JournalState::FromBytes(
        "t\t2\trefused\tb@x.og\t550\t00000000000000ab\nt\t3\tfailed\tc@x.ogr\tlost\n", list);
    EXPECT_TRUE(mended.Mended(1, 0xab));
    EXPECT_FALSE(mended.Mended(2, 0xac));
    EXPECT_TRUE(mended.Mended(3, 0));
    EXPECT_FALSE(mended.Mended(2, 0));
    testing::TempDir dir;
    EXPECT_TRUE(JournalState::FromFile(dir.Path("never-written"), list).Empty());
    std::filesystem::create_directory(dir.Path("a-folder"));
    EXPECT_THROW(JournalState::FromFile(dir.Path("a-folder"), list), FileReadError);
}

// Journals that name line 4294967296 or 200,000,000 are read in a child process whose
// address space is only a little larger than it needs: memory follows the list, never
// the numbers in the file.
TEST(SendJournalTest, ACraftedJournalIsReadInLittleMemory) {
    testing::TempDir dir;
    std::string crafted;
    for (std::size_t line : {std::size_t {4294967296}, std::size_t {200000000}, std::size_t {18446744073709551615u}})
        crafted += "2026-12-12T10:00:00Z\t" + std::to_string(line) + "\tsent\treader@example.org\t\n";
    const std::string path = dir.Write("crafted.journal", crafted);
    const ListAddresses list = Addresses({"reader@example.org", "other@example.org"});
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (256u << 20);
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        try {
            JournalState state = JournalState::FromFile(path, list);
            ::_exit(state.SentCount() == 1 && state.OutcomeAt(2) == std::nullopt ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A journal whose writer was killed in the middle of a line: the next send closes the
// torn line, and its own entries stand on lines of their own.
TEST(SendJournalTest, ALineCutShortByAKillDoesNotSpoilTheNextEntry) {
    testing::TempDir dir;
    std::string path = dir.Write("j", "2026-12-12T10:00:00Z\t1\tsent\ta@example.org\t\n2026-12-12T10:00:01Z\t2\ts");
    SendJournal(path).Record(2, Outcome::Sent, "b@example.org", "");
    JournalState state = JournalState::FromFile(path, Addresses({"a@example.org", "b@example.org"}));
    EXPECT_EQ(state.SentCount(), 2u);
    EXPECT_EQ(state.DamagedCount(), 1u);  // the torn line, closed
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

    ListAddresses list;
    for (std::size_t line = 1; line <= 300; ++line) list.Add("reader" + std::to_string(line) + "@example.org");
    list.Seal();
    JournalState state = JournalState::FromFile(path, list);
    ASSERT_EQ(acknowledged, 300u);
    EXPECT_EQ(state.SentCount(), 300u);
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

// A fresh journal replaces the old one; neither a fresh one nor an appending one ever
// writes through a link or into anything but a plain file.
TEST(SendJournalTest, AFreshJournalReplacesTheOldOneAndNoLinkIsWrittenThrough) {
    testing::TempDir dir;
    const std::string old = dir.Write("list.txt.journal", "t\t1\tsent\ta@x.org\t\n");
    SendJournal::Fresh(old).Record(1, Outcome::Failed, "a@x.org", "lost");
    EXPECT_EQ(dir.Read("list.txt.journal").find("\tsent\t"), std::string::npos);
    EXPECT_NE(dir.Read("list.txt.journal").find("\tfailed\t"), std::string::npos);

    const std::string target = dir.Write("diary.txt", "my own notes\n");
    std::filesystem::create_symlink(target, dir.Path("linked.journal"));
    EXPECT_THROW(SendJournal::Fresh(dir.Path("linked.journal")), FileCreateError);
    EXPECT_THROW(SendJournal {dir.Path("linked.journal")}, FileCreateError);
    EXPECT_EQ(dir.Read("diary.txt"), "my own notes\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("linked.journal")));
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
