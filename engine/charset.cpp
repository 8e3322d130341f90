/*
 * Converts text between UTF-8 and other charsets. UTF-8 passes through unchanged. Windows-1252 is
 * handled by a local 32-entry table for bytes 0x80..0x9F and by identity for all other bytes. Any
 * other charset goes through an iconv descriptor owned by Converter. DecodeUtf8 is the shared
 * validator and rejects overlong forms, surrogates and values above U+10FFFF. Detection takes a
 * charset declared in the first 4096 bytes of HTML, and otherwise chooses UTF-8 when the bytes
 * validate and Windows-1252 when they do not.
 */
#include "engine/charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

#include "engine/text_util.h"

namespace quillory {

namespace {

// Code points of the bytes 0x80..0x9F; 0 where Windows-1252 has no character (those
// bytes are taken as the C1 control of the same value, as Latin-1 does).
constexpr std::uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};


// Decodes one UTF-8 sequence at `i`; false for an invalid one.
bool DecodeUtf8(std::string_view s, size_t& i, std::uint32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    // The lead byte sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
    // 11110xxx gives 4. A stray continuation byte or a byte from 0xF8 up gives 0 and is rejected.
    // Example: 0xC3 >> 5 is 6, so the sequence is 2 bytes long.
    size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMinimum rejects overlong forms. Example: C0 80 decodes to 0 with length 2, which is below
    // 0x80, so it is refused.
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // `i` moves only on success, so every caller has to step past a failed sequence itself.
    i += length;
    return true;
}

// An open iconv descriptor, closed when it goes out of scope.
class Converter {
public:
    // iconv_open returns (iconv_t)-1 when it does not know a name. Usable tests for that value,
    // and the destructor closes only a descriptor that opened.
    Converter(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (Usable()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Usable() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can from `in`, appending to `out`; stops at the first byte
    // sequence it cannot convert and returns false, with `in` pointing at it.
    bool Convert(std::string_view& in, std::string& out) {
        char* source = const_cast<char*>(in.data());
        size_t sourceLeft = in.size();
        char buffer[4096];
        for (;;) {
            char* target = buffer;
            size_t targetLeft = sizeof buffer;
            // iconv advances source and target. The loop repeats only while the 4096-byte buffer
            // fills (E2BIG), appending each chunk. Any other error leaves `source` at the sequence
            // that did not convert.
            size_t result = iconv(handle_, &source, &sourceLeft, &target, &targetLeft);
            out.append(buffer, static_cast<size_t>(target - buffer));
            // errno is read only when iconv returned -1, because of the short-circuit.
            if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
        }
        in = std::string_view(source, sourceLeft);
        if (!in.empty()) return false;
        char* target = buffer;
        size_t targetLeft = sizeof buffer;
        // Null input makes iconv flush any pending shift state. This runs only after all input has
        // converted.
        iconv(handle_, nullptr, nullptr, &target, &targetLeft);  // a final shift sequence
        out.append(buffer, static_cast<size_t>(target - buffer));
        return true;
    }

private:
    iconv_t handle_;
};

// Names of UTF-16 and UTF-32 map to UTF-8, and Latin-1 and ASCII aliases map to Windows-1252. Any
// other name is accepted only if iconv can open a conversion from it to UTF-8; the test converter
// is closed at once.
bool CharsetFromName(std::string_view name, Charset& charset) {
    std::string lower = LowerAscii(name);
    if (lower.empty()) return false;
    if (lower == "utf-8" || lower == "utf8" || lower.rfind("utf-16", 0) == 0 ||
        lower.rfind("utf-32", 0) == 0) {
        charset = Charset::Utf8;
        return true;
    }
    if (lower == "windows-1252" || lower == "cp1252" || lower == "iso-8859-1" || lower == "iso8859-1" ||
        lower == "latin1" || lower == "us-ascii" || lower == "ascii") {
        charset = Charset::Windows1252;
        return true;
    }
    if (!Converter("UTF-8", lower).Usable()) return false;
    charset = Charset(lower);
    return true;
}

} // namespace

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const Charset Charset::Utf8("utf-8");
const Charset Charset::Windows1252("windows-1252");

bool IsValidUtf8(std::string_view bytes) {
    std::uint32_t cp = 0;
    for (size_t i = 0; i < bytes.size();) {
        // ASCII bytes are skipped without decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!DecodeUtf8(bytes, i, cp)) return false;
    }
    return true;
}

bool DeclaredCharset(std::string_view html, Charset& charset) {
    std::string head = LowerAscii(html.substr(0, 4096));
    // Each occurrence of "charset" is tried in turn, and at + 7 skips the word. Example:
    // content="text/html; charset=ISO-8859-1" yields "iso-8859-1", cut at the closing quote, which
    // maps to Windows-1252.
    for (size_t at = head.find("charset"); at != std::string::npos; at = head.find("charset", at + 7)) {
        size_t i = at + 7;
        while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) ++i;
        // An occurrence not followed by optional blanks and "=", such as the word in running text,
        // is skipped.
        if (i >= head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && (head[i] == ' ' || head[i] == '"' || head[i] == '\'')) ++i;
        size_t end = head.find_first_of("\"'; \t/>", i);
        // A name that is not recognised does not end the search; the next occurrence is tried.
        if (CharsetFromName(head.substr(i, end == std::string::npos ? std::string::npos : end - i), charset))
            return true;
    }
    return false;
}

Charset DetectHtmlCharset(std::string_view html) {
    Charset declared = Charset::Utf8;
    return DeclaredCharset(html, declared) ? declared : DetectTextCharset(html);
}

Charset DetectTextCharset(std::string_view bytes) {
    return IsValidUtf8(bytes) ? Charset::Utf8 : Charset::Windows1252;
}

std::string_view CharsetName(const Charset& charset) {
    return charset.Name();
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // An eighth extra is reserved because bytes from 0x80 up grow to two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else if (b < 0xA0 && kHighControls[b - 0x80]) {
            AppendUtf8(out, kHighControls[b - 0x80]);
        } else {
            AppendUtf8(out, b);
        }
    }
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8, bool forHtml) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        // Each byte of an invalid sequence becomes one "?" and is skipped on its own.
        if (!DecodeUtf8(utf8, i, cp)) {
            out += '?';
            ++i;
            continue;
        }
        // Code points below 0x80 and from 0xA0 to 0xFF are the same value as a byte.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        int byte = -1;
        // The scan checks all 32 entries. An entry equal to cp at index k gives byte 0x80 + k. A
        // zero entry matches only the C1 control at its own position.
        for (int k = 0; k < 32; ++k)
            if (kHighControls[k] == cp || (kHighControls[k] == 0 && cp == 0x80u + k)) byte = 0x80 + k;
        if (byte >= 0)
            out += static_cast<char>(byte);
        else if (forHtml)
            out += "&#" + std::to_string(cp) + ";";
        else
            out += '?';
    }
    return out;
}

namespace {

std::uint32_t LowerCodePoint(std::uint32_t cp) {
    // ASCII capitals and 0xC0..0xDE, except the multiplication sign 0xD7, lower by adding 0x20.
    // Example: 0xC9 becomes 0xE9.
    if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return cp + 0x20;
    if (cp < 0x100) return cp;
    if (cp == 0x130) return 'i';
    if (cp == 0x178) return 0xFF;
    // In Latin Extended-A the capitals are even in 0x100..0x137 and 0x14A..0x177, and odd in
    // 0x139..0x148 and 0x179..0x17E; the lower case is the next code point. Example: 0x141 is odd
    // and in range, so it becomes 0x142.
    bool evenUpper = (cp <= 0x137) || (cp >= 0x14A && cp <= 0x177);
    bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
    if ((evenUpper && cp % 2 == 0) || (oddUpper && cp % 2 == 1)) return cp + 1;
    // Greek capitals, except the unassigned 0x3A2, and Cyrillic 0x410..0x42F lower by 0x20.
    // Cyrillic 0x400..0x40F lowers by 0x50.
    if ((cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) || (cp >= 0x410 && cp <= 0x42F)) return cp + 0x20;
    if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
    // The accented Greek capitals are mapped one by one because their lower cases lie at uneven
    // distances.
    if (cp == 0x386) return 0x3AC;
    if (cp >= 0x388 && cp <= 0x38A) return cp + 0x25;
    if (cp == 0x38C) return 0x3CC;
    if (cp == 0x38E || cp == 0x38F) return cp + 0x3F;
    return cp;
}

} // namespace

std::string FoldLetterCase(std::string_view text) {
    // Invalid input is converted as Windows-1252 first, so the same word in either encoding
    // reaches the loop as the same UTF-8.
    std::string utf8 = IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = 0;
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += AsciiLower(utf8[i++]);
        } else if (DecodeUtf8(utf8, i, cp)) {
            AppendUtf8(out, LowerCodePoint(cp));
        } else {
            out += utf8[i++];
        }
    }
    return out;
}

std::string ToUtf8(std::string_view bytes, const Charset& charset) {
    if (charset == Charset::Utf8) return std::string(bytes);
    if (charset == Charset::Windows1252) return Windows1252ToUtf8(bytes);
    Converter converter("UTF-8", charset.Name());
    // If iconv does not know the charset, the bytes are read as Windows-1252.
    if (!converter.Usable()) return Windows1252ToUtf8(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // Each time conversion stops, Convert has left `bytes` at the bad spot. One U+FFFD is added,
    // one byte is skipped, and conversion resumes.
    while (!converter.Convert(bytes, out)) {
        AppendUtf8(out, 0xFFFD);
        bytes.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> ToUtf8Strictly(std::string_view bytes, const Charset& charset) {
    // Windows-1252 always succeeds because every byte has a code point.
    if (charset == Charset::Utf8) return IsValidUtf8(bytes) ? std::optional(std::string(bytes)) : std::nullopt;
    if (charset == Charset::Windows1252) return Windows1252ToUtf8(bytes);
    Converter converter("UTF-8", charset.Name());
    if (!converter.Usable()) return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // Any stop yields nothing, including input that ends inside a multibyte sequence.
    if (!converter.Convert(bytes, out)) return std::nullopt;
    return out;
}

std::string FromUtf8(std::string_view utf8, const Charset& charset, bool forHtml) {
    if (charset == Charset::Utf8) return std::string(utf8);
    if (charset == Charset::Windows1252) return Utf8ToWindows1252(utf8, forHtml);
    Converter converter(charset.Name(), "UTF-8");
    if (!converter.Usable()) return Utf8ToWindows1252(utf8, forHtml);
    std::string out;
    out.reserve(utf8.size());
    while (!converter.Convert(utf8, out)) {
        size_t i = 0;
        std::uint32_t cp = 0;
        // DecodeUtf8 advances `i` past a valid sequence, so a character that iconv cannot encode
        // is skipped whole even when it becomes "?". Only an invalid sequence leaves `i` at 0, and
        // it is then forced to 1.
        if (DecodeUtf8(utf8, i, cp) && forHtml) {
            out += "&#" + std::to_string(cp) + ";";
        } else {
            out += '?';
            i = i == 0 ? 1 : i;
        }
        utf8.remove_prefix(i);
    }
    return out;
}

} // namespace quillory
