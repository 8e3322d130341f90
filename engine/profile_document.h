// Profile (INI) text held as bytes, read and edited by the rules of the classic
// profile-string functions: case-blind section and key names, the first section and
// key of a name win, quotes around a value are dropped, untouched lines keep their
// bytes, and every line written ends in CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const { return bytes_; }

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

    static bool ParseInteger(std::string_view text, int& value);

private:
    std::string bytes_;
};

} // namespace quillory
