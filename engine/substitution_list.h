// The companion file's lines, in file order. A line's key is its text before the first
// "="; lookups ignore letter case and take the first match. Section headers, comments
// and blank lines are lines too: they just never match a key.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillory {

class SubstitutionList {
public:
    // Replaces the lines by those of the file; throws FileReadError and keeps the
    // current lines when the file cannot be read.
    void Load(const std::string& path);
    void LoadFromBytes(std::string_view bytes);
    // Replaces the file by the lines, each followed by CR LF; throws FileCreateError.
    void Save(const std::string& path) const;
    std::string ToBytes() const;

    // The text after the first "=" of the first line with that key; empty if none.
    std::string Lookup(std::string_view key) const;
    bool HasLineWithKey(std::string_view key) const { return FindLine(key) != nullptr; }
    // The first line with that key becomes key=value; without one, key=value is appended.
    void SetValue(std::string_view key, std::string_view value);

    size_t LineCount() const { return lines_.size(); }
    const std::string& Line(size_t index) const { return lines_[index]; }
    void SetLine(size_t index, std::string text);
    void InsertLine(size_t index, std::string text);
    void RemoveLine(size_t index);
    void Clear();

    // The key of a line; empty for a line without "=" (HasKey tells the two apart).
    static std::string_view KeyOf(std::string_view line);
    static bool HasKey(std::string_view line) { return line.find('=') != std::string_view::npos; }
    static std::string_view ValueOf(std::string_view line);

private:
    const std::string* FindLine(std::string_view key) const;
    void Changed() { indexValid_ = false; }

    std::vector<std::string> lines_;
    bool byteOrderMark_ = false;
    mutable std::unordered_map<std::string, size_t> firstLineOfKey_;
    mutable bool indexValid_ = false;
};

} // namespace quillory
