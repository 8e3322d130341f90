// The journal of a list send: one line per address of the list as its sending ends,
// appended at once, so that a crash or a kill loses nothing that was sent. Read back,
// it tells which lines of the list are done, which failed, and where to go on.
//
// A line: time (UTC, ISO 8601), the address's line number in the list (from 1), the
// outcome ("sent", "refused", "failed"), the address, and the server's reply or the
// reason; separated by tabs. A tab, line break or backslash inside the address or the
// detail is written as \t, \n, \r or \\.
#pragma once

#include <cstddef>
#include <ctime>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/send_error.h"

namespace quillory::mail {

enum class SendOutcome {
    Sent,
    Refused,  // the server said no: the detail is its reply
    Failed,   // anything else: the detail is the reason
};

struct JournalEntry {
    std::string time;  // such as 2026-12-12T17:40:00Z
    std::size_t line = 0;
    SendOutcome outcome = SendOutcome::Sent;
    std::string address;
    std::string detail;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// How a failed send goes into the journal: a refusal with the server's reply, any
// other failure with its sentence.
SendOutcome OutcomeOf(const SendError& error);
std::string DetailOf(const SendError& error);

class SendJournal {
public:
    // Opens the journal for appending, creating it when missing. A last line that a kill
    // cut short is closed first, so the next entry stands on a line of its own. Throws
    // FileCreateError when the file cannot be opened.
    explicit SendJournal(const std::string& path);
    ~SendJournal();
    SendJournal(const SendJournal&) = delete;
    SendJournal& operator=(const SendJournal&) = delete;

    // Appends one line and hands it to the system before returning. Throws
    // FileWriteError when it cannot be written.
    void Record(std::size_t line, SendOutcome outcome, const std::string& address, const std::string& detail,
                std::time_t when = std::time(nullptr));

private:
    std::string path_;
    int fd_ = -1;
};

std::string FormatJournalLine(const JournalEntry& entry);

// What a journal says about its list, read line by line and kept small: for a long list
// only a byte and an address fingerprint per line, with the failures in full. A line
// that cannot be read (such as the last one, cut short by a kill) is passed over; for a
// line tried more than once the latest entry counts.
class JournalState {
public:
    // A missing journal is an empty one. Throws FileReadError when it cannot be read.
    static JournalState FromFile(const std::string& path);
    // The same from bytes in memory.
    static JournalState FromBytes(std::string_view bytes);

    bool Empty() const { return tried_ == 0; }
    // The latest outcome for a line of the list; nullopt when it was never tried.
    std::optional<SendOutcome> Outcome(std::size_t line) const;
    // Whether the journal names this address for the line, or never tried the line: a
    // list changed since the journal was written shows by a line that does not match.
    bool Matches(std::size_t line, std::string_view address) const;
    std::size_t TriedCount() const { return tried_; }
    // The last line of the list that the journal names; 0 for an empty journal.
    std::size_t HighestLine() const { return outcomes_.size(); }
    std::size_t SentCount() const { return sent_; }
    // How many lines Failures() gives.
    std::size_t FailedCount() const { return failed_.size(); }
    // Lines whose latest entry is a refusal or a failure, in list order.
    std::vector<JournalEntry> Failures() const;
    // The first line of the list that was never tried while all lines before it were:
    // where a send that stopped goes on. 1 for an empty journal.
    std::size_t ResumeLine() const;

private:
    void Add(JournalEntry entry);

    std::vector<std::uint8_t> outcomes_;          // by line - 1: 0 never tried, else 1 + SendOutcome
    std::vector<std::uint32_t> addressPrints_;    // by line - 1
    std::map<std::size_t, JournalEntry> failed_;  // latest entry of the lines that failed
    std::size_t tried_ = 0, sent_ = 0;
};

} // namespace quillory::mail
