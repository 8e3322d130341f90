#include "mail/send_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>

#include "engine/errors.h"
#include "engine/file_io.h"

namespace quillory::mail {

namespace {

constexpr std::string_view kOutcomeWords[] = {"sent", "refused", "failed"};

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

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool ParseLine(std::string_view line, JournalEntry& entry) {
    std::vector<std::string_view> fields = Fields(line);
    if (fields.size() != 5 || fields[0].empty()) return false;
    entry.time = std::string(fields[0]);
    auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), entry.line);
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || entry.line == 0) return false;
    size_t outcome = 0;
    while (outcome < std::size(kOutcomeWords) && kOutcomeWords[outcome] != fields[2]) ++outcome;
    if (outcome == std::size(kOutcomeWords)) return false;
    entry.outcome = static_cast<SendOutcome>(outcome);
    return Unescaped(fields[3], entry.address) && Unescaped(fields[4], entry.detail);
}

// FNV-1a: enough to see that a line of the list now holds another address.
std::uint32_t AddressPrint(std::string_view address) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : address) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string UtcTime(std::time_t when) {
    std::tm parts {};
    ::gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

} // namespace

SendOutcome OutcomeOf(const SendError& error) {
    return error.kind() == SendError::Kind::Refused ? SendOutcome::Refused : SendOutcome::Failed;
}

std::string DetailOf(const SendError& error) {
    return OutcomeOf(error) == SendOutcome::Refused && !error.reply().empty() ? error.reply() : error.what();
}

std::string FormatJournalLine(const JournalEntry& entry) {
    return entry.time + '\t' + std::to_string(entry.line) + '\t' +
           std::string(kOutcomeWords[static_cast<size_t>(entry.outcome)]) + '\t' + Escaped(entry.address) + '\t' +
           Escaped(entry.detail) + '\n';
}

SendJournal::SendJournal(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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

SendJournal::~SendJournal() { ::close(fd_); }

void SendJournal::Record(std::size_t line, SendOutcome outcome, const std::string& address,
                         const std::string& detail, std::time_t when) {
    // One write per line: with O_APPEND it lands whole at the end, and once write()
    // returns, a kill of the program cannot take it back.
    if (!WriteAll(fd_, FormatJournalLine({UtcTime(when), line, outcome, address, detail})))
        throw FileError("Cannot write to file %s", path_);
}

void JournalState::Add(JournalEntry entry) {
    // A line number beyond any list that fits in memory is damage, not a line.
    if (entry.line > (std::size_t {1} << 32)) return;
    if (entry.line > outcomes_.size()) {
        outcomes_.resize(entry.line, 0);
        addressPrints_.resize(entry.line, 0);
    }
    std::uint8_t& outcome = outcomes_[entry.line - 1];
    if (outcome == 0) ++tried_;
    if (outcome == 1 + static_cast<std::uint8_t>(SendOutcome::Sent)) --sent_;
    outcome = static_cast<std::uint8_t>(1 + static_cast<int>(entry.outcome));
    addressPrints_[entry.line - 1] = AddressPrint(entry.address);
    if (entry.outcome == SendOutcome::Sent) {
        ++sent_;
        failed_.erase(entry.line);
    } else {
        failed_[entry.line] = std::move(entry);
    }
}

JournalState JournalState::FromBytes(std::string_view bytes) {
    JournalState state;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) break;  // cut short: never finished
        JournalEntry entry;
        if (ParseLine(bytes.substr(start, end - start), entry)) state.Add(std::move(entry));
        start = end + 1;
    }
    return state;
}

JournalState JournalState::FromFile(const std::string& path) {
    JournalState state;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (FileExists(path)) throw FileReadError(path);
        return state;
    }
    for (std::string line; std::getline(in, line);) {
        if (in.eof()) break;  // the last line has no line end: cut short
        JournalEntry entry;
        if (ParseLine(line, entry)) state.Add(std::move(entry));
    }
    if (in.bad()) throw FileReadError(path);
    return state;
}

std::optional<SendOutcome> JournalState::Outcome(std::size_t line) const {
    if (line == 0 || line > outcomes_.size() || outcomes_[line - 1] == 0) return std::nullopt;
    return static_cast<SendOutcome>(outcomes_[line - 1] - 1);
}

bool JournalState::Matches(std::size_t line, std::string_view address) const {
    return !Outcome(line) || addressPrints_[line - 1] == AddressPrint(address);
}

std::vector<JournalEntry> JournalState::Failures() const {
    std::vector<JournalEntry> failures;
    for (const auto& [line, entry] : failed_) failures.push_back(entry);
    return failures;
}

std::size_t JournalState::ResumeLine() const {
    std::size_t next = 1;
    while (next <= outcomes_.size() && outcomes_[next - 1] != 0) ++next;
    return next;
}

} // namespace quillory::mail
