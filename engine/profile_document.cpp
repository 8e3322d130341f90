/*
 * Keeps a profile file as its original bytes plus a buffer of rewritten and added line texts.
 * Parse splits the bytes into Line records grouped into one Block per section header, and each
 * record points into either original_ or added_. Section and key lookups go through case-blind
 * hash tables, which are built at the first lookup and kept current by later inserts. Edits
 * replace or insert Line records. After the first edit, Bytes rebuilds the text from the blocks
 * and caches it until the next edit. The charset is detected once from the current bytes and
 * governs the text reads and writes.
 */
#include "engine/profile_document.h"

#include <charconv>

#include "engine/text_util.h"

namespace quillory {

namespace {

// Parse skips this mark and Bytes puts it back in front, so no line's text ever begins with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    // Besides the usual whitespace, the byte 0x1A also counts as blank, so trimming removes it
    // too.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimStart(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    return TrimEnd(TrimStart(text));
}

// Only a matching pair of the same quote character is removed. "'a"" and a lone quote stay as they
// are.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value goes on one line: line breaks inside it become blanks.
std::string OneLine(std::string_view value) {
    // Leading blanks are dropped and each CR or LF becomes one space, so "a\r\nb" becomes "a  b".
    std::string out(TrimStart(value));
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// Only trailing spaces are dropped from a fallback, not tabs.
std::string WithoutTrailingSpaces(std::string_view fallback) {
    while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
    return std::string(fallback);
}

// FNV-1a over the lowercased bytes, so names that differ only in ASCII case land in the same probe
// chain, as the case-blind comparison in Lookup needs.
std::uint64_t CaseBlindHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(AsciiLower(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

ProfileDocument::ProfileDocument() {
    // Empty bytes give one headerless block with no lines.
    Parse({});
}

ProfileDocument::ProfileDocument(std::string bytes) {
    Parse(std::move(bytes));
}

void ProfileDocument::Parse(std::string bytes) {
    original_ = std::move(bytes);
    added_.clear();
    blocks_.assign(1, Block{});  // the lines before the first header
    sections_ = {};
    edited_ = false;
    renderedValid_ = false;
    rendered_.clear();
    std::string_view all(original_);
    // A byte order mark is detected only at the very start.
    byteOrderMark_ = all.substr(0, 3) == kByteOrderMark;
    size_t pos = byteOrderMark_ ? 3 : 0;
    while (pos < all.size()) {
        Line line;
        line.begin = pos;
        // Each of CR, LF and CR LF ends a line. "a\r\nb" gives "a" ending in CrLf and "b" ending
        // in None. An unterminated last line keeps None, so Bytes writes no line end after it.
        size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = all.size();
        line.length = static_cast<std::uint32_t>(end - pos);
        pos = end;
        if (end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n') {
            line.ending = Ending::CrLf;
            pos += 2;
        } else if (end < all.size()) {
            line.ending = all[end] == '\r' ? Ending::Cr : Ending::Lf;
            pos += 1;
        }
        // Lines are classified by their trimmed text. A section needs '[' first and a ']'
        // anywhere. A line without '=' that is not a section or comment is Other, so it has no
        // name and is never indexed.
        std::string_view text = Trim(all.substr(line.begin, line.length));
        if (text.empty())
            line.kind = Kind::Blank;
        else if (text.front() == ';')
            line.kind = Kind::Comment;
        else if (text.front() == '[' && text.rfind(']') != std::string_view::npos)
            line.kind = Kind::Section;
        else
            line.kind = text.find('=') != std::string_view::npos ? Kind::Entry : Kind::Other;
        // Each header opens a new block. Two sections of the same name therefore become two
        // blocks, and lookups find the first.
        if (line.kind == Kind::Section) {
            blocks_.emplace_back();
            blocks_.back().hasHeader = true;
            blocks_.back().header = line;
        } else {
            blocks_.back().lines.push_back(line);
        }
    }
}

std::string_view ProfileDocument::Text(const Line& line) const {
    return std::string_view(line.added ? added_ : original_).substr(line.begin, line.length);
}

std::string_view ProfileDocument::NameOf(const Line& line) const {
    std::string_view text = Trim(Text(line));
    // The name lies between '[' and the last ']' and is trimmed, so "[ Mail ]x" names "Mail".
    if (line.kind == Kind::Section) return Trim(text.substr(1, text.rfind(']') - 1));
    // The key is the text before the first '='. Its start was already trimmed, so only its end
    // needs trimming.
    if (line.kind == Kind::Entry) return TrimEnd(text.substr(0, text.find('=')));
    return {};
}

std::string_view ProfileDocument::RawValueOf(const Line& line) const {
    std::string_view text = Trim(Text(line));
    // The value starts after the first '=', so "a=b=c" gives "b=c". Its end was trimmed by Trim.
    return TrimStart(text.substr(text.find('=') + 1));
}

// The text goes into added_ with no line end. The CrLf ending is recorded in the Line, and the
// rendered cache is invalidated.
ProfileDocument::Line ProfileDocument::AddedLine(std::string_view text, Kind kind) {
    Line line;
    line.begin = added_.size();
    line.length = static_cast<std::uint32_t>(text.size());
    line.ending = Ending::CrLf;
    line.kind = kind;
    line.added = true;
    added_ += text;
    edited_ = true;
    renderedValid_ = false;
    return line;
}

// Returns the last line in file order, searching back through blocks past any that are empty.
ProfileDocument::Line* ProfileDocument::LastLine() {
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
        if (!block->lines.empty()) return &block->lines.back();
        if (block->hasHeader) return &block->header;
    }
    return nullptr;
}

template <class NameAt>
std::optional<size_t> ProfileDocument::Lookup(const NameTable& table, std::string_view name, NameAt nameAt) {
    // Cells hold a line or block number plus 1, so 0 marks an empty cell and ends a probe. Insert
    // keeps at least half the cells empty, so this loop always reaches one. The table size is a
    // power of two, so the mask wraps the index.
    if (table.cells.empty()) return std::nullopt;
    size_t mask = table.cells.size() - 1;
    for (size_t i = CaseBlindHash(name) & mask;; i = (i + 1) & mask) {
        std::uint32_t slot = table.cells[i];
        if (slot == 0) return std::nullopt;
        if (EqualsIgnoringCase(nameAt(slot - 1), name)) return slot - 1;
    }
}

template <class NameAt>
void ProfileDocument::Insert(NameTable& table, size_t index, NameAt nameAt) {
    std::string_view name = nameAt(index);
    // Empty names are never stored: blank, comment and Other lines, and the headerless first
    // block. Lookups therefore cannot return them.
    if (name.empty()) return;
    // Grows before the table passes half full: 16 cells hold 8 names, and the 9th insert ((8 + 1)
    // * 2 > 16) doubles to 32. The old entries are reinserted, so count restarts at zero.
    if ((table.count + 1) * 2 > table.cells.size()) {
        std::vector<std::uint32_t> old = std::move(table.cells);
        table.cells.assign(old.empty() ? 16 : old.size() * 2, 0);
        table.count = 0;
        for (std::uint32_t slot : old)
            if (slot != 0) Insert(table, slot - 1, nameAt);
    }
    size_t mask = table.cells.size() - 1;
    for (size_t i = CaseBlindHash(name) & mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = table.cells[i];
        if (slot == 0) {
            slot = static_cast<std::uint32_t>(index + 1);
            ++table.count;
            return;
        }
        if (EqualsIgnoringCase(nameAt(slot - 1), name)) return;  // the first of a name wins
    }
}

template <class NameAt>
void ProfileDocument::Build(NameTable& table, size_t count, NameAt nameAt) {
    // Sizes the table to a power of two of at least twice the count plus 2, so Build never grows
    // it. For example, 10 keys need 22, which gives 32 cells.
    size_t size = 16;
    while (size < count * 2 + 2) size *= 2;
    table.cells.assign(size, 0);
    table.count = 0;
    table.built = true;
    for (size_t i = 0; i < count; ++i) Insert(table, i, nameAt);
}

std::optional<size_t> ProfileDocument::FindBlock(std::string_view section) const {
    auto nameAt = [this](size_t i) {
        return blocks_[i].hasHeader ? NameOf(blocks_[i].header) : std::string_view();
    };
    // sections_ is mutable, so the first const lookup can build the index.
    if (!sections_.built) Build(sections_, blocks_.size(), nameAt);
    return Lookup(sections_, section, nameAt);
}

std::optional<size_t> ProfileDocument::FindKey(const Block& block, std::string_view key) const {
    auto nameAt = [this, &block](size_t i) { return NameOf(block.lines[i]); };
    // Each block's key index is built at its first lookup and lives in the block, so it moves with
    // the block.
    if (!block.keys.built) Build(block.keys, block.lines.size(), nameAt);
    return Lookup(block.keys, key, nameAt);
}

const std::string& ProfileDocument::Bytes() const {
    // Until an edit, the file's own bytes come back unchanged.
    if (!edited_) return original_;
    if (!renderedValid_) {
        rendered_.clear();
        rendered_.reserve(original_.size() + added_.size() + 64);
        if (byteOrderMark_) rendered_ += kByteOrderMark;
        auto append = [this](const Line& line) {
            rendered_ += Text(line);
            // The table is indexed by the Ending value, so its order must match the enum: None,
            // CrLf, Lf, Cr.
            static constexpr std::string_view kEndings[] = {"", "\r\n", "\n", "\r"};
            rendered_ += kEndings[static_cast<int>(line.ending)];
        };
        for (const Block& block : blocks_) {
            if (block.hasHeader) append(block.header);
            for (const Line& line : block.lines) append(line);
        }
        renderedValid_ = true;
    }
    return rendered_;
}

bool ProfileDocument::ParseInteger(std::string_view text, int& value) {
    // Hex digits are read as an unsigned 32-bit value and then cast, so "0xFFFFFFFF" gives -1. A
    // sign, any trailing character, or more than 32 bits fails the parse.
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
    // Names are trimmed before lookup, so " Mail " finds [Mail]. A name that is empty after
    // trimming finds nothing.
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return std::nullopt;
    auto block = FindBlock(section);
    if (!block) return std::nullopt;
    auto line = FindKey(blocks_[*block], key);
    if (!line) return std::nullopt;
    // A stored value of "a b" in double quotes comes back as a b.
    return std::string(Unquote(RawValueOf(blocks_[*block].lines[*line])));
}

std::string ProfileDocument::ReadString(std::string_view section, std::string_view key,
                                        std::string_view fallback) const {
    if (auto value = Find(section, key)) return *value;
    return WithoutTrailingSpaces(fallback);
}

int ProfileDocument::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    int value = 0;
    auto text = Find(section, key);
    // A value that does not parse gives the fallback, just as a missing key does.
    return text && ParseInteger(*text, value) ? value : fallback;
}

bool ProfileDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Any nonzero integer reads as true. A word such as "yes" is not an integer, so it gives the
    // fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool ProfileDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty()) return false;
    std::string newValue = OneLine(value);
    std::string entry = std::string(key) + '=' + newValue;

    if (auto found = FindBlock(section)) {
        Block& block = blocks_[*found];
        if (auto at = FindKey(block, key)) {
            // The line keeps its indentation and the file's spelling of the key.
            Line& line = block.lines[*at];
            // An unchanged value returns false, so ProfileFile::Update skips writing the file.
            if (RawValueOf(line) == newValue) return false;
            std::string_view text = Text(line);
            // The line keeps its leading blanks up to the key. The replacement Line always ends in
            // CR LF, whatever the old line ended with.
            std::string rewritten(text.substr(0, text.find_first_not_of(" \t\v\f\x1a")));
            rewritten += NameOf(line);
            rewritten += '=';
            rewritten += newValue;
            // The line keeps its position and its key, so the block's key index stays valid
            // without change.
            line = AddedLine(rewritten, Kind::Entry);
            return true;
        }
        // A new key goes after the last non-blank line of the section; only blank
        // lines, which the key index does not hold, move down.
        size_t at = block.lines.size();
        while (at > 0 && block.lines[at - 1].kind == Kind::Blank) --at;
        // With no non-blank line in the section, the key goes right after the header. An
        // unterminated line before it gets CR LF so the new entry starts on its own line.
        Line& before = at > 0 ? block.lines[at - 1] : block.header;
        if (before.ending == Ending::None) before.ending = Ending::CrLf;
        block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(at),
                           AddedLine(entry, Kind::Entry));
        // An index not yet built is left alone, because its later Build will include the new line.
        if (block.keys.built)
            Insert(block.keys, at, [this, &block](size_t i) { return NameOf(block.lines[i]); });
        return true;
    }

    // An unterminated last line of the file gets CR LF so the new header starts a line of its own.
    if (Line* last = LastLine(); last && last->ending == Ending::None) last->ending = Ending::CrLf;
    Block block;
    block.hasHeader = true;
    block.header = AddedLine("[" + std::string(section) + "]", Kind::Section);
    block.lines.push_back(AddedLine(entry, Kind::Entry));
    blocks_.push_back(std::move(block));
    if (sections_.built)
        Insert(sections_, blocks_.size() - 1, [this](size_t i) {
            return blocks_[i].hasHeader ? NameOf(blocks_[i].header) : std::string_view();
        });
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
    auto found = FindBlock(section);
    if (!found) return false;
    // Erasing shifts the positions of later blocks, so the section index is dropped and rebuilt at
    // the next lookup. If another section has the same name, it becomes the one found.
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(*found));
    sections_ = {};
    edited_ = true;
    renderedValid_ = false;
    return true;
}

Charset ProfileDocument::TextCharset() const {
    // Detected at most once, from the bytes after any byte order mark. The result is cached in
    // charset_.
    if (!charset_) charset_ = DetectTextCharset(std::string_view(Bytes()).substr(byteOrderMark_ ? 3 : 0));
    return *charset_;
}

std::optional<std::string> ProfileDocument::FindText(std::string_view section, std::string_view key) const {
    auto value = Find(section, key);
    if (value) *value = ToUtf8(*value, TextCharset());
    return value;
}

std::string ProfileDocument::ReadText(std::string_view section, std::string_view key,
                                      std::string_view fallback) const {
    if (auto value = FindText(section, key)) return *value;
    return WithoutTrailingSpaces(fallback);
}

bool ProfileDocument::WriteText(std::string_view section, std::string_view key, std::string_view text) {
    // A UTF-8 file takes the text as it is.
    if (TextCharset() == Charset::Utf8) return WriteString(section, key, text);
    std::string encoded = Utf8ToWindows1252(text, false);
    // The text fits Windows-1252 only when converting it there and back returns the same text.
    // Letters outside that charset fail this check.
    if (Windows1252ToUtf8(encoded) == text) return WriteString(section, key, encoded);
    // Converts the whole file to UTF-8, keeping the byte order mark, and parses it again. edited_
    // and the true result hold even if WriteString then finds the value already present, because
    // the conversion alone has changed the bytes.
    std::string converted(byteOrderMark_ ? kByteOrderMark : "");
    converted += Windows1252ToUtf8(std::string_view(Bytes()).substr(byteOrderMark_ ? 3 : 0));
    Parse(std::move(converted));
    edited_ = true;
    charset_ = Charset::Utf8;
    WriteString(section, key, text);
    return true;
}

} // namespace quillory
