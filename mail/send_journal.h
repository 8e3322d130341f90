// The journal of a list send: one line per recipient of the list as its sending ends,
// appended at once, so that a crash or a kill loses nothing that was sent. Read back
// against the list as it is now, it tells who already has the letter, by address: a
// list edited, reordered or mended since still goes on with those not yet sent.
//
// A line: time (UTC, ISO 8601), the recipient's number in the list (from 1), the
// outcome ("sent", "refused", "failed", "unknown", "skipped"), the address, the server's
// reply or the reason, and for a table's row a print of its other values (16 hex
// digits), which knows the row again once its address has been mended, and for a letter
// with copies the rest of its envelope ("Cc: a@example.org; Bcc: b@example.org", after
// an empty print where the row has none); separated by tabs. Lines without the print or
// the copies, as older sends wrote them, are read as well. A tab, line break or
// backslash inside the address, the detail or the copies is written as \t, \n, \r or \\.
//
// A line whose outcome is "not copied" notes that a letter that was sent could not be
// copied to the person's Sent folder; the detail says why. It changes nothing of what is
// known of the address: the letter went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/recipient_fields.h"
#include "mail/send_error.h"

namespace quillory::mail {

enum class SendOutcome {
    Sent,
    Refused,  // the server said no: the detail is its reply
    Failed,   // anything else: the detail is the reason
    Unknown,  // the whole message reached the server but its answer never came
    Skipped,  // never tried: no address, or the same address as an earlier recipient
};

struct JournalEntry {
    std::string time;  // such as 2026-12-12T17:40:00Z
    std::size_t line = 0;
    SendOutcome outcome = SendOutcome::Sent;
    std::string address;
    std::string detail;
    std::uint64_t row = 0;  // RowPrint of the recipient; 0 for none
    std::string copies = {};  // the envelope's Cc and Bcc addresses (CopiesText); empty for none

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// A print of what a recipient's row holds besides the address (the values it gives the
// boxes); 0 when it holds nothing else, as a line of an address list.
std::uint64_t RowPrint(const Recipient& recipient);

// How a failed send goes into the journal: a refusal with the server's reply, a message
// the server may have taken as unknown, any other failure with its sentence.
SendOutcome OutcomeOf(const SendError& error);
std::string DetailOf(const SendError& error);

class SendJournal {
public:
    // Opens the journal for appending, creating it when missing. A last line that a kill
    // cut short is closed first, so the next entry stands on a line of its own. Never
    // writes through a symbolic link, nor to anything but a plain file. Throws
    // FileCreateError when the file cannot be opened so.
    explicit SendJournal(const std::string& path);
    // A new, empty journal in place of whatever stood at `path`: made beside it and
    // renamed over it, so an old journal is replaced, never appended to. A symbolic link
    // at `path` is not replaced (FileCreateError), nor is anything in a folder that
    // cannot be written.
    static SendJournal Fresh(const std::string& path);
    SendJournal(SendJournal&& other) noexcept;
    ~SendJournal();
    SendJournal(const SendJournal&) = delete;
    SendJournal& operator=(const SendJournal&) = delete;
    SendJournal& operator=(SendJournal&&) = delete;

    const std::string& Path() const { return path_; }

    // Appends one line and hands it to the system before returning. Throws
    // FileWriteError when it cannot be written.
    void Record(std::size_t line, SendOutcome outcome, const std::string& address, const std::string& detail,
                std::time_t when = std::time(nullptr), std::uint64_t row = 0, const std::string& copies = {});
    // Appends a "not copied" line for the recipient on `line`, whose letter was sent.
    void RecordNotCopied(std::size_t line, const std::string& address, const std::string& detail,
                         std::time_t when = std::time(nullptr), std::uint64_t row = 0);

private:
    SendJournal(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    std::string path_;
    int fd_ = -1;
};

std::string FormatJournalLine(const JournalEntry& entry);

// The addresses of a list as the journal compares them: case and surrounding spaces do
// not count. Kept as a fingerprint per recipient, so a long list costs a few bytes a
// recipient and nothing more.
class ListAddresses {
public:
    // The next recipient of the list (numbered from 1), by its address.
    void Add(std::string_view address);
    // Call once after the last Add, before looking anything up.
    void Seal();
    std::size_t Count() const { return prints_.size(); }
    bool HasAddress(std::size_t number) const { return prints_[number - 1] != 0; }
    // The first recipient with the same address as recipient `number`, or with this
    // address; 0 for no address or an address not in the list.
    std::size_t FirstWithAddressOf(std::size_t number) const;
    std::size_t FirstWith(std::string_view address) const;

private:
    std::vector<std::uint64_t> prints_;                               // by number - 1; 0: no address
    std::vector<std::pair<std::uint64_t, std::uint32_t>> firsts_;  // print -> first number, sorted
};

// What a journal says about a list as it is now, read line by line with memory in
// proportion to the list, whatever the journal holds. For each address of the list the
// latest entry counts. Lines that name no address of the list (another list's journal,
// or a list mended since) are counted and a few are kept to be named; lines that cannot
// be read (such as the last one, cut short by a kill) are passed over and counted.
class JournalState {
public:
    // A missing journal is an empty one. Throws FileReadError when it cannot be read.
    static JournalState FromFile(const std::string& path, const ListAddresses& list);
    // The same from bytes in memory.
    static JournalState FromBytes(std::string_view bytes, const ListAddresses& list);

    // No entry at all, not even one naming other addresses.
    bool Empty() const { return entries_ == 0 && foreign_ == 0 && damaged_ == 0; }
    // Entries about addresses of the list.
    std::size_t EntryCount() const { return entries_; }
    // The latest outcome for the address of recipient `first`, the first recipient of
    // the list with that address (ListAddresses::FirstWithAddressOf); nullopt when it
    // was never tried.
    std::optional<SendOutcome> OutcomeAt(std::size_t first) const;
    // Addresses of the list whose latest outcome is sent.
    std::size_t SentCount() const { return sent_; }
    // Addresses of the list whose latest entry is a refusal or a failure, in list order.
    std::vector<JournalEntry> Failures() const { return Latest(false); }
    // Addresses of the list whose latest entry is unknown, in list order.
    std::vector<JournalEntry> Unknowns() const { return Latest(true); }
    std::size_t FailedCount() const { return unsettled_.size() - unknown_; }
    std::size_t UnknownCount() const { return unknown_; }
    // Lines naming addresses that are not in the list, with the first few of them.
    std::size_t ForeignCount() const { return foreign_; }
    const std::vector<std::string>& ForeignExamples() const { return foreignExamples_; }
    // Lines that could not be read at all.
    std::size_t DamagedCount() const { return damaged_; }
    // "not copied" lines: letters that went but have no copy in the Sent folder.
    std::size_t NotCopiedCount() const { return notCopied_; }
    // Whether recipient `number`, whose row has the print `row`, looks like a row whose
    // address was mended since the journal named it: a line about an address no longer
    // in the list names the same row (by its print, or by its number for rows without one).
    bool Mended(std::size_t number, std::uint64_t row) const;

private:
    class Reader;
    void Add(JournalEntry entry, const ListAddresses& list);
    std::vector<JournalEntry> Latest(bool unknown) const;

    std::vector<std::uint8_t> outcomes_;             // by first number - 1: 0 never tried, else 1 + SendOutcome
    std::map<std::size_t, JournalEntry> unsettled_;  // latest failed or unknown entry, by first number
    std::size_t entries_ = 0, sent_ = 0, unknown_ = 0, foreign_ = 0, damaged_ = 0;
    std::vector<std::string> foreignExamples_;
    std::set<std::uint64_t> foreignRows_;    // of lines about addresses not in the list
    std::set<std::size_t> foreignNumbers_;   // the same, for lines without a row print
    std::size_t foreignKept_ = 0;             // at most as many as the list has recipients
    std::size_t notCopied_ = 0;
};

} // namespace quillory::mail
