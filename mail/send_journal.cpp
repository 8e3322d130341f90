/*
 * Writes a list send's journal and reads it back against the list. SendJournal appends each line,
 * built by FormatJournalLine from escaped, tab-separated fields, in a single write. ListAddresses
 * keeps a 64-bit FNV-1a print of each recipient's trimmed, lower-cased address, and Seal maps each
 * print to the first recipient that has it. JournalState::FromFile or FromBytes feeds the
 * journal's bytes to Reader, which splits them into lines, counts "not copied" and unreadable
 * lines, and passes parsed entries to Add, which keeps the latest outcome per first recipient. The
 * list must be filled and sealed before it is looked up or used to read a journal.
 */
#include "mail/send_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/errors.h"
#include "engine/file_io.h"

namespace quillory::mail {

namespace {

// The position of each word is its SendOutcome value: FormatJournalLine indexes this array with
// the enumerator, and ParseLine casts the position it finds back to one.
constexpr std::string_view kOutcomeWords[] = {"sent", "refused", "failed", "unknown", "skipped"};
constexpr std::string_view kNotCopiedWord = "not copied";
// A journal line is a few hundred bytes; a longer one is damage and is passed over.
constexpr std::size_t kLongestLine = 64 * 1024;
// What is kept of a failure's reason, and of an address the list does not hold.
constexpr std::size_t kLongestDetail = 1024;
// The examples of foreign addresses: at most three distinct ones, each cut to 200 bytes.
constexpr std::size_t kLongestExample = 200;
constexpr std::size_t kExamples = 3;

// Each tab, CR, LF and backslash becomes two characters, so a field never holds the separator or a
// line end; "a<TAB>b" is written as "a\tb". Every other byte passes unchanged.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

// Reverses Escaped. A lone trailing backslash or an unknown escape such as "\x" returns false, and
// the whole line then counts as damaged.
bool Unescaped(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Splits at tabs into five to seven fields and rejects an eighth. Six fields means the sixth is
// the row print, which must be exactly 16 hex digits. With seven, the print may be empty, leaving
// row at 0, and the seventh must begin "Cc: " or "Bcc: ". Example:
// "T<TAB>4<TAB>sent<TAB>a@x<TAB><TAB>Cc: b@x" parses with row 0.
bool ParseLine(std::string_view line, JournalEntry& entry) {
    std::string_view fields[7];
    size_t count = 0;
    for (size_t start = 0; count < 7; ++count) {
        size_t tab = line.find('\t', start);
        fields[count] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (tab == std::string_view::npos) {
            ++count;
            break;
        }
        start = tab + 1;
        if (count == 6) return false;  // more than seven fields
    }
    // Five fields, six with the row's print, seven with the copies (the print may then be empty).
    if (count < 5) return false;
    if (count == 7 && (!(fields[6].starts_with("Cc: ") || fields[6].starts_with("Bcc: ")) ||
                       !Unescaped(fields[6], entry.copies)))
        return false;
    if (count == 6 || (count == 7 && !fields[5].empty())) {
        auto [end, error] = std::from_chars(fields[5].data(), fields[5].data() + fields[5].size(), entry.row, 16);
        if (error != std::errc() || end != fields[5].data() + fields[5].size() || fields[5].size() != 16)
            return false;
    }
    if (fields[0].empty()) return false;
    entry.time = std::string(fields[0]);
    // Any number that fits is read; what it is worth is decided against the list.
    auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), entry.line);
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || entry.line == 0) return false;
    size_t outcome = 0;
    while (outcome < std::size(kOutcomeWords) && kOutcomeWords[outcome] != fields[2]) ++outcome;
    if (outcome == std::size(kOutcomeWords)) return false;
    entry.outcome = static_cast<SendOutcome>(outcome);
    return Unescaped(fields[3], entry.address) && Unescaped(fields[4], entry.detail);
}

// A "not copied" line: its third field names no outcome of its own.
bool IsNotCopiedLine(std::string_view line) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    return second != std::string_view::npos &&
           line.substr(second + 1, kNotCopiedWord.size() + 1) == std::string(kNotCopiedWord) + '\t';
}

// The address as the journal compares it: without surrounding spaces, in lower case.
// FNV-1a over that; 0 stands for no address.
std::uint64_t AddressPrint(std::string_view address) {
    auto space = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!address.empty() && space(address.front())) address.remove_prefix(1);
    while (!address.empty() && space(address.back())) address.remove_suffix(1);
    if (address.empty()) return 0;
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : address) {
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash == 0 ? 1 : hash;
}

// Produces YYYY-MM-DDTHH:MM:SSZ, which is 20 characters plus the NUL and fits the 32-byte buffer.
std::string UtcTime(std::time_t when) {
    std::tm parts {};
    ::gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Opens `path` for appending without following a link at its end, and only when it is
// a plain file; -1 otherwise.
int OpenForAppending(const std::string& path, int extraFlags) {
    // O_NOFOLLOW makes the open fail on a link at the end of the path. O_NONBLOCK keeps something
    // that is not a plain file from making the open wait before fstat rejects it.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | extraFlags, 0644);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Unconfirmed wins over the kind, so even a Refused error marked unconfirmed is journalled as
// Unknown.
SendOutcome OutcomeOf(const SendError& error) {
    if (error.unconfirmed()) return SendOutcome::Unknown;
    return error.kind() == SendError::Kind::Refused ? SendOutcome::Refused : SendOutcome::Failed;
}

// The server's reply is used only for a refusal that has one; every other case uses the error's
// sentence.
std::string DetailOf(const SendError& error) {
    return OutcomeOf(error) == SendOutcome::Refused && !error.reply().empty() ? error.reply() : error.what();
}

// The sixth tab appears only when there is a print or copies. With copies but row 0 the line ends
// "<TAB><TAB>Cc: …", which gives the empty print that ParseLine accepts in its seven-field form.
// The time is not escaped, because UtcTime never produces a tab.
std::string FormatJournalLine(const JournalEntry& entry) {
    std::string line = entry.time + '\t' + std::to_string(entry.line) + '\t' +
                       std::string(kOutcomeWords[static_cast<size_t>(entry.outcome)]) + '\t' +
                       Escaped(entry.address) + '\t' + Escaped(entry.detail);
    if (entry.row != 0 || !entry.copies.empty()) line += '\t';
    if (entry.row != 0) {
        char print[17];
        std::snprintf(print, sizeof print, "%016llx", static_cast<unsigned long long>(entry.row));
        line += print;
    }
    if (!entry.copies.empty()) line += '\t' + Escaped(entry.copies);
    return line + '\n';
}

// Hashes each (tag, value) pair of values in order, the tag as decimal text. The 0xff after each
// part keeps tag "1" with value "23" apart from tag "12" with value "3". A hash of 0 becomes 1, as
// in AddressPrint.
std::uint64_t RowPrint(const Recipient& recipient) {
    if (recipient.values.empty()) return 0;
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xff) * 1099511628211ull;  // ends each part, so parts cannot run together
    };
    for (const auto& [tag, value] : recipient.values) {
        add(std::to_string(tag));
        add(value);
    }
    return hash == 0 ? 1 : hash;
}

// If the existing file's last byte is not a line break, one is written. A line cut short by a kill
// is then closed, and the next Record starts on a line of its own. When pread fails, the last byte
// is taken to be a line break.
SendJournal::SendJournal(const std::string& path) : path_(path) {
    fd_ = OpenForAppending(path, O_CREAT);
    if (fd_ < 0) throw FileCreateError(path);
    struct stat info {};
    char last = '\n';
    if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
        if (::pread(fd_, &last, 1, info.st_size - 1) != 1) last = '\n';
    }
    if (last != '\n' && !WriteAll(fd_, "\n")) {
        ::close(fd_);
        throw FileError("Cannot write to file %s", path);
    }
}

// lstat refuses an existing path that is not a plain file, a symbolic link included. The temporary
// file is made next to `path` so that rename can replace it in one step. fchmod widens mkstemp's
// owner-only mode to 0644.
SendJournal SendJournal::Fresh(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw FileCreateError(path);
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw FileCreateError(path);
    ::fchmod(fd, 0644);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw FileCreateError(path);
    }
    ::close(fd);
    // Opened again by its name, so that what is written is what the name now shows.
    int again = OpenForAppending(path, 0);
    if (again < 0) throw FileCreateError(path);
    return SendJournal(path, again);
}

// The moved-from journal keeps fd -1, so its destructor closes nothing.
SendJournal::SendJournal(SendJournal&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
    other.fd_ = -1;
}

SendJournal::~SendJournal() {
    if (fd_ >= 0) ::close(fd_);
}

void SendJournal::Record(std::size_t line, SendOutcome outcome, const std::string& address,
                         const std::string& detail, std::time_t when, std::uint64_t row,
                         const std::string& copies) {
    // One write per line: with O_APPEND it lands whole at the end, and once write()
    // returns, a kill of the program cannot take it back.
    if (!WriteAll(fd_, FormatJournalLine({UtcTime(when), line, outcome, address, detail, row, copies})))
        throw FileError("Cannot write to file %s", path_);
}

// Built as a "sent" line, then the word after the second tab is swapped. The time and number
// fields hold no tabs, so "T<TAB>4<TAB>sent<TAB>…" becomes "T<TAB>4<TAB>not copied<TAB>…".
void SendJournal::RecordNotCopied(std::size_t line, const std::string& address, const std::string& detail,
                                  std::time_t when, std::uint64_t row) {
    std::string text = FormatJournalLine({UtcTime(when), line, SendOutcome::Sent, address, detail, row});
    const size_t outcome = text.find('\t', text.find('\t') + 1) + 1;
    text.replace(outcome, kOutcomeWords[0].size(), kNotCopiedWord);
    if (!WriteAll(fd_, text)) throw FileError("Cannot write to file %s", path_);
}

// The n-th call records recipient n; a blank address gets print 0.
void ListAddresses::Add(std::string_view address) { prints_.push_back(AddressPrint(address)); }

// The stable sort keeps equal prints in list order, so unique keeps the lowest number. Prints A,
// B, A become (A,1),(A,3),(B,2) after sorting and (A,1),(B,2) after unique. Calling Seal again
// rebuilds the table from scratch.
void ListAddresses::Seal() {
    firsts_.clear();
    for (std::size_t i = 0; i < prints_.size(); ++i)
        if (prints_[i] != 0) firsts_.emplace_back(prints_[i], static_cast<std::uint32_t>(i + 1));
    // The first recipient of each address stays, the later ones with it go.
    std::stable_sort(firsts_.begin(), firsts_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    firsts_.erase(std::unique(firsts_.begin(), firsts_.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  firsts_.end());
    firsts_.shrink_to_fit();
}

namespace {
// Searching for (print, 0) lands on the single pair a sealed table holds for that print. The
// result is 0 for print 0 or a print that is absent.
std::size_t FirstOf(const std::vector<std::pair<std::uint64_t, std::uint32_t>>& firsts, std::uint64_t print) {
    if (print == 0) return 0;
    auto found = std::lower_bound(firsts.begin(), firsts.end(), std::make_pair(print, std::uint32_t {0}));
    return found != firsts.end() && found->first == print ? found->second : 0;
}
} // namespace

// A number outside 1..Count gives 0 here instead of reading out of range.
std::size_t ListAddresses::FirstWithAddressOf(std::size_t number) const {
    return number == 0 || number > prints_.size() ? 0 : FirstOf(firsts_, prints_[number - 1]);
}

std::size_t ListAddresses::FirstWith(std::string_view address) const {
    return FirstOf(firsts_, AddressPrint(address));
}

// A foreign line always raises the count. Its print or number is kept only while fewer than
// Count() have been kept, which bounds memory by the list's size. A line about the list clears the
// address's old sent or unknown count before setting the new one. Failed then sent leaves sent_ at
// 1 and nothing unsettled; sent then failed leaves sent_ at 0 and keeps the failure in unsettled_.
void JournalState::Add(JournalEntry entry, const ListAddresses& list) {
    // A recipient set aside changes nothing that was known of its address; a line about
    // no address at all (an older send tried blank lines) is about nobody.
    if (entry.outcome == SendOutcome::Skipped || AddressPrint(entry.address) == 0) return;
    // The address decides who the line is about; its number only shows where it stood.
    const std::size_t first = list.FirstWith(entry.address);
    if (first == 0) {
        ++foreign_;
        if (foreignKept_ < list.Count()) {
            ++foreignKept_;
            if (entry.row != 0) foreignRows_.insert(entry.row);
            else foreignNumbers_.insert(entry.line);
        }
        std::string example = entry.address.substr(0, kLongestExample);
        if (foreignExamples_.size() < kExamples &&
            std::find(foreignExamples_.begin(), foreignExamples_.end(), example) == foreignExamples_.end())
            foreignExamples_.push_back(std::move(example));
        return;
    }
    ++entries_;
    std::uint8_t& outcome = outcomes_[first - 1];
    auto was = outcome == 0 ? std::nullopt : std::optional(static_cast<SendOutcome>(outcome - 1));
    if (was == SendOutcome::Sent) --sent_;
    if (was == SendOutcome::Unknown) --unknown_;
    outcome = static_cast<std::uint8_t>(1 + static_cast<int>(entry.outcome));
    if (entry.outcome == SendOutcome::Sent) {
        ++sent_;
        unsettled_.erase(first);
        return;
    }
    if (entry.outcome == SendOutcome::Unknown) ++unknown_;
    if (entry.detail.size() > kLongestDetail) entry.detail.resize(kLongestDetail);
    unsettled_[first] = std::move(entry);
}

// Hands out the journal's lines one by one, holding at most one line and one block.
class JournalState::Reader {
public:
    Reader(JournalState& state, const ListAddresses& list) : state_(state), list_(list) {}
    // A line may be split across calls at any byte. Once a line passes 64 KiB its text is dropped
    // and the rest is ignored up to its line break, where it is counted as damaged.
    void Feed(std::string_view bytes) {
        while (!bytes.empty()) {
            size_t end = bytes.find('\n');
            std::string_view part = bytes.substr(0, end);
            if (!tooLong_) {
                if (line_.size() + part.size() > kLongestLine)
                    tooLong_ = true, line_.clear();
                else
                    line_.append(part);
            }
            if (end == std::string_view::npos) return;
            EndOfLine();
            bytes.remove_prefix(end + 1);
        }
    }
    // A last line without its end was cut short: never finished, and not counted.
    void Finish() { line_.clear(); }

private:
    // "not copied" is tested first, because ParseLine would reject its outcome word. An empty line
    // gives ParseLine a single field and so counts as damaged.
    void EndOfLine() {
        JournalEntry entry;
        if (!tooLong_ && IsNotCopiedLine(line_))
            ++state_.notCopied_;
        else if (!tooLong_ && ParseLine(line_, entry))
            state_.Add(std::move(entry), list_);
        else
            ++state_.damaged_;
        line_.clear();
        tooLong_ = false;
    }
    JournalState& state_;
    const ListAddresses& list_;
    std::string line_;
    bool tooLong_ = false;
};

// outcomes_ must be sized before reading, because Add indexes it by first number − 1. Finish drops
// a tail that has no line break.
JournalState JournalState::FromBytes(std::string_view bytes, const ListAddresses& list) {
    JournalState state;
    state.outcomes_.assign(list.Count(), 0);
    Reader reader(state, list);
    reader.Feed(bytes);
    reader.Finish();
    return state;
}

// Only a missing file counts as an empty journal; any other open failure, a file that is not
// plain, or a read error throws. Reads are retried after EINTR.
JournalState JournalState::FromFile(const std::string& path, const ListAddresses& list) {
    JournalState state;
    state.outcomes_.assign(list.Count(), 0);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return state;
        throw FileReadError(path);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileReadError(path);
    }
    Reader reader(state, list);
    std::string block(64 * 1024, '\0');
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            throw FileReadError(path);
        }
        if (got == 0) break;
        reader.Feed(std::string_view(block.data(), static_cast<size_t>(got)));
    }
    ::close(fd);
    reader.Finish();
    return state;
}

// Looks up by print when the row has one, otherwise by number. Only the foreign lines kept under
// Add's cap can match.
bool JournalState::Mended(std::size_t number, std::uint64_t row) const {
    return row != 0 ? foreignRows_.count(row) > 0 : foreignNumbers_.count(number) > 0;
}

// Numbers 0 or past the list, and addresses never tried, give nullopt.
std::optional<SendOutcome> JournalState::OutcomeAt(std::size_t first) const {
    if (first == 0 || first > outcomes_.size() || outcomes_[first - 1] == 0) return std::nullopt;
    return static_cast<SendOutcome>(outcomes_[first - 1] - 1);
}

// unsettled_ is ordered by first number, so the entries come out in list order.
std::vector<JournalEntry> JournalState::Latest(bool unknown) const {
    std::vector<JournalEntry> entries;
    for (const auto& [first, entry] : unsettled_)
        if ((entry.outcome == SendOutcome::Unknown) == unknown) entries.push_back(entry);
    return entries;
}

} // namespace quillory::mail
