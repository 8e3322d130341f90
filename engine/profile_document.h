// Profile (INI) text read and edited by the rules of the classic profile-string
// functions: case-blind section and key names, the first section and key of a name win,
// quotes around a value are dropped, untouched lines keep their bytes, and every line
// written ends in CR LF.
//
// The bytes are split into lines once; a section's keys are indexed at its first
// lookup, so a whole operation's reads and writes cost about one pass over the file,
// however large it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"

namespace quillory {

class ProfileDocument {
public:
    ProfileDocument();
    explicit ProfileDocument(std::string bytes);

    // The whole file as it stands after the edits.
    const std::string& Bytes() const;

    // The value of `key` in the first section named `section`; nothing when the
    // section, the key or either name is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Decimal with an optional minus sign, or hexadecimal after "0x"/"0X"; anything
    // else gives the fallback.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // True when the bytes changed.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);
    // Removes the first section of that name with all its lines; true when it existed.
    bool EraseSection(std::string_view section);

    // Text values. All values of one file are in one charset, decided once from the
    // whole file: UTF-8 when its bytes are valid UTF-8, otherwise Windows-1252.
    Charset TextCharset() const;
    // The value as UTF-8 text.
    std::optional<std::string> FindText(std::string_view section, std::string_view key) const;
    std::string ReadText(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Writes UTF-8 text in the file's charset. A text that charset cannot hold first
    // turns the whole file into UTF-8, so a file never mixes two charsets.
    bool WriteText(std::string_view section, std::string_view key, std::string_view text);

    static bool ParseInteger(std::string_view text, int& value);

private:
    enum class Kind : std::uint8_t { Blank, Comment, Section, Entry, Other };
    enum class Ending : std::uint8_t { None, CrLf, Lf, Cr };

    // One line: its text (without line end) lies in the file's bytes or, once
    // rewritten or added, in `added_`.
    struct Line {
        size_t begin = 0;
        std::uint32_t length = 0;
        Ending ending = Ending::None;
        Kind kind = Kind::Blank;
        bool added = false;
    };

    // Open-addressed table of line numbers found by case-blind name; the first line
    // of a name wins.
    struct NameTable {
        std::vector<std::uint32_t> cells;  // 0 empty, else line number + 1
        size_t count = 0;
        bool built = false;
    };

    // A section: its header (none for the lines before the first header) and lines.
    struct Block {
        bool hasHeader = false;
        Line header;
        std::vector<Line> lines;
        mutable NameTable keys;
    };

    void Parse(std::string bytes);
    std::string_view Text(const Line& line) const;
    std::string_view NameOf(const Line& line) const;  // section name or entry key
    std::string_view RawValueOf(const Line& line) const;
    Line AddedLine(std::string_view text, Kind kind);
    Line* LastLine();

    std::optional<size_t> FindBlock(std::string_view section) const;
    std::optional<size_t> FindKey(const Block& block, std::string_view key) const;
    template <class NameAt>
    static std::optional<size_t> Lookup(const NameTable& table, std::string_view name, NameAt nameAt);
    template <class NameAt>
    static void Insert(NameTable& table, size_t index, NameAt nameAt);
    template <class NameAt>
    static void Build(NameTable& table, size_t count, NameAt nameAt);

    bool byteOrderMark_ = false;
    std::string original_;
    std::string added_;
    std::vector<Block> blocks_;
    mutable NameTable sections_;
    bool edited_ = false;  // until the first edit, the bytes are `original_` itself
    mutable std::string rendered_;
    mutable bool renderedValid_ = false;
    mutable std::optional<Charset> charset_;
};

} // namespace quillory
