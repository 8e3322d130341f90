#include "engine/profile_document.h"

#include <charconv>
#include <cstdint>

#include "engine/text_util.h"

namespace quillory {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

enum class LineKind { Blank, Comment, Section, Entry, Other };

// One physical line: [begin, end) is its text, [end, next) its line end.
struct ProfileLine {
    size_t begin = 0, end = 0, next = 0;
    LineKind kind = LineKind::Blank;
    std::string_view name;   // section name or entry key
    std::string_view value;  // entry value, trimmed, quotes still on
};

// Walks the lines of profile bytes one at a time, classifying each.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : bytes_(bytes) {
        if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
    }

    bool Next(ProfileLine& line) {
        if (pos_ >= bytes_.size()) return false;
        line.begin = pos_;
        size_t end = bytes_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = bytes_.size();
        line.end = end;
        line.next = end;
        if (end < bytes_.size()) line.next += (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n') ? 2 : 1;
        pos_ = line.next;
        Classify(line, Trim(bytes_.substr(line.begin, line.end - line.begin)));
        return true;
    }

    size_t Size() const { return bytes_.size(); }

private:
    static void Classify(ProfileLine& line, std::string_view text) {
        line.name = {};
        line.value = {};
        if (text.empty()) {
            line.kind = LineKind::Blank;
        } else if (text.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (text.front() == '[' && text.rfind(']') != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trim(text.substr(1, text.rfind(']') - 1));
        } else if (auto eq = text.find('='); eq != std::string_view::npos) {
            line.kind = LineKind::Entry;
            line.name = TrimEnd(text.substr(0, eq));
            line.value = TrimStart(text.substr(eq + 1));
        } else {
            line.kind = LineKind::Other;
        }
    }

    std::string_view bytes_;
    size_t pos_ = 0;
};

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where a section lies and, inside it, the key looked for.
struct Location {
    bool sectionFound = false;
    ProfileLine header;
    size_t afterLastNonBlank = 0;   // insertion point for a new key
    bool lastNonBlankHasLineEnd = true;
    size_t sectionEnd = 0;          // start of the next header, or the end of the bytes
    bool keyFound = false;
    ProfileLine entry;
};

Location Locate(std::string_view bytes, std::string_view section, std::string_view key) {
    Location at;
    LineCursor cursor(bytes);
    ProfileLine line;
    while (cursor.Next(line)) {
        if (!at.sectionFound) {
            if (line.kind == LineKind::Section && EqualsIgnoringCase(line.name, section)) {
                at.sectionFound = true;
                at.header = line;
                at.afterLastNonBlank = line.next;
                at.lastNonBlankHasLineEnd = line.next > line.end;
            }
            continue;
        }
        if (line.kind == LineKind::Section) {
            at.sectionEnd = line.begin;
            return at;
        }
        if (line.kind != LineKind::Blank) {
            at.afterLastNonBlank = line.next;
            at.lastNonBlankHasLineEnd = line.next > line.end;
        }
        if (!at.keyFound && line.kind == LineKind::Entry && !key.empty() && EqualsIgnoringCase(line.name, key)) {
            at.keyFound = true;
            at.entry = line;
        }
    }
    at.sectionEnd = cursor.Size();
    return at;
}

// A value goes on one line: line breaks inside it become blanks.
std::string OneLine(std::string_view value) {
    std::string out(TrimStart(value));
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

} // namespace

bool ProfileDocument::ParseInteger(std::string_view text, int& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t bits = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data() + 2, end, bits, 16);
        if (ec != std::errc() || ptr != end) return false;
        value = static_cast<int>(bits);
        return true;
    }
    return ParseDecimal(text, value);
}

std::optional<std::string> ProfileDocument::Find(std::string_view section, std::string_view key) const {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return std::nullopt;
    Location at = Locate(bytes_, section, key);
    if (!at.keyFound) return std::nullopt;
    return std::string(Unquote(at.entry.value));
}

std::string ProfileDocument::ReadString(std::string_view section, std::string_view key,
                                        std::string_view fallback) const {
    if (auto value = Find(section, key)) return *value;
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return std::string(fallback);
}

int ProfileDocument::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    int value = 0;
    auto text = Find(section, key);
    return text && ParseInteger(*text, value) ? value : fallback;
}

bool ProfileDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool ProfileDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return false;
    std::string newValue = OneLine(value);
    Location at = Locate(bytes_, section, key);

    if (at.keyFound) {
        if (at.entry.value == newValue) return false;
        std::string line(at.entry.name);
        line += '=';
        line += newValue;
        line += "\r\n";
        size_t lineStart = bytes_.find_first_not_of(" \t\v\f\x1a", at.entry.begin);
        bytes_.replace(lineStart, at.entry.next - lineStart, line);
        return true;
    }

    std::string entry(key);
    entry += '=';
    entry += newValue;
    entry += "\r\n";
    if (at.sectionFound) {
        if (!at.lastNonBlankHasLineEnd) entry.insert(0, "\r\n");
        bytes_.insert(at.afterLastNonBlank, entry);
        return true;
    }
    if (!bytes_.empty() && bytes_.back() != '\n' && bytes_.back() != '\r' && bytes_ != "\xEF\xBB\xBF")
        bytes_ += "\r\n";
    bytes_ += '[';
    bytes_ += section;
    bytes_ += "]\r\n";
    bytes_ += entry;
    return true;
}

bool ProfileDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool ProfileDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool ProfileDocument::EraseSection(std::string_view section) {
    section = Trim(section);
    if (section.empty()) return false;
    Location at = Locate(bytes_, section, {});
    if (!at.sectionFound) return false;
    bytes_.erase(at.header.begin, at.sectionEnd - at.header.begin);
    return true;
}

} // namespace quillory
