/*
 * Finds the src values of <img> tags in a letter's HTML and turns one such value into a local file
 * path. FindPictureSources scans for "<img" and hands each tag to SourceOfTag, which walks the
 * attributes and records where the first src value lies. The caller cuts that value out and gives
 * it to LocalPicturePath. LocalPicturePath trims the value, converts it to UTF-8 and undoes
 * character references. It accepts a plain path or a file: address, and only the file: address is
 * percent-decoded.
 */
#include "mail/picture_tags.h"

#include <glib.h>

#include <cstdint>

#include "engine/text_util.h"

namespace quillory::mail {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads the attributes of the tag whose name ends at `at`; returns the src value, if
// any, and leaves `at` after the tag.
std::optional<PictureSource> SourceOfTag(std::string_view html, size_t& at) {
    std::optional<PictureSource> source;
    while (at < html.size()) {
        while (at < html.size() && (IsSpace(html[at]) || html[at] == '/')) ++at;
        if (at >= html.size() || html[at] == '>') break;
        size_t nameStart = at;
        while (at < html.size() && !IsSpace(html[at]) && html[at] != '/' && html[at] != '>' &&
               html[at] != '=')
            ++at;
        std::string_view name = html.substr(nameStart, at - nameStart);
        size_t afterName = at;
        while (at < html.size() && IsSpace(html[at])) ++at;
        if (at >= html.size() || html[at] != '=') {
            // An attribute without '=', such as a bare "alt", resumes right after its name; the
            // max makes the scan move at least one byte, so the loop cannot stall.
            at = std::max(afterName, nameStart + 1);
            continue;
        }
        ++at;
        while (at < html.size() && IsSpace(html[at])) ++at;
        PictureSource value{at, 0};
        // A quoted value may hold '>' or blanks without ending the tag; an unquoted value ends at
        // a blank or '>'.
        if (at < html.size() && (html[at] == '"' || html[at] == '\'')) {
            char quote = html[at++];
            value.start = at;
            while (at < html.size() && html[at] != quote) ++at;
            value.length = at - value.start;
            // An unclosed quote runs to the end of the text, and the value ends there.
            if (at < html.size()) ++at;
        } else {
            while (at < html.size() && !IsSpace(html[at]) && html[at] != '>') ++at;
            value.length = at - value.start;
        }
        if (!source && EqualsIgnoringCase(name, "src"))
            source = value;  // the first src counts, as in a browser
    }
    return source;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    // Zero, values above U+10FFFF and surrogate halves have no UTF-8 form, so they become U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    char bytes[6];
    out.append(bytes, static_cast<size_t>(g_unichar_to_utf8(static_cast<gunichar>(code), bytes)));
}

// &#233; &#xE9; and the few named references an attribute value needs.
std::string WithoutCharacterReferences(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // A reference runs from '&' to the next ';' at most 10 bytes on. Anything else, including
        // a lone '&', is copied as it stands.
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        std::string_view name = text.substr(i + 1, end - i - 1);
        if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::uint32_t code = 0;
            // At least one digit must follow "#" or "#x". Example: "&#xE9;" gives the name "#xE9"
            // and the hex digits E and 9, so code is 0xE9, which is appended as UTF-8.
            bool digits = name.size() > (hex ? 2u : 1u);
            for (char c : name.substr(hex ? 2 : 1)) {
                int digit = c >= '0' && c <= '9'          ? c - '0'
                            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                          : -1;
                if (digit < 0) digits = false;
                // Once code passes 0x10FFFF it stops growing, so a long number cannot overflow,
                // and AppendUtf8 then writes U+FFFD.
                if (digit >= 0 && code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (digits) {
                AppendUtf8(out, code);
                i = end;
                continue;
            }
        }
        const std::pair<std::string_view, std::string_view> named[] = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        bool replaced = false;
        for (const auto& [reference, character] : named) {
            if (name == reference) {
                out += character;
                i = end;
                replaced = true;
                break;
            }
        }
        // An unknown name such as "&nbsp;" keeps its '&', and the rest of it is copied byte by
        // byte on the next turns.
        if (!replaced) out += text[i];
    }
    return out;
}

std::string PercentDecoded(std::string_view text) {
    std::string out;
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // Only '%' followed by two hex digits is decoded: "a%20b" becomes "a b", while "%zz" or a
        // trailing "%4" stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The scheme of an address such as "https:" or "cid:"; empty for a path.
std::string_view SchemeOf(std::string_view value) {
    if (value.empty() || !IsLetter(value[0])) return {};
    size_t i = 1;
    while (i < value.size() && (IsLetter(value[i]) || (value[i] >= '0' && value[i] <= '9') ||
                                value[i] == '+' || value[i] == '-' || value[i] == '.'))
        ++i;
    // "cid:a" gives "cid"; "a/b:c" gives nothing, because '/' ends the run before any ':'.
    return i < value.size() && value[i] == ':' ? value.substr(0, i) : std::string_view();
}

}  // namespace

std::vector<PictureSource> FindPictureSources(std::string_view html) {
    std::vector<PictureSource> sources;
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at)) {
        ++at;
        // At least four bytes must follow '<' so that html[at + 3] exists. The blank, '/' or '>'
        // after "img" skips tags such as "<image".
        if (html.size() - at < 4 || !EqualsIgnoringCase(html.substr(at, 3), "img")) continue;
        char after = html[at + 3];
        if (!IsSpace(after) && after != '/' && after != '>') continue;
        at += 3;
        // SourceOfTag leaves at after the tag, so the next search starts there; for other tags the
        // search resumes just after their '<'.
        if (auto source = SourceOfTag(html, at)) sources.push_back(*source);
    }
    return sources;
}

std::optional<std::string> LocalPicturePath(std::string_view value, Charset charset) {
    while (!value.empty() && IsSpace(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsSpace(value.back())) value.remove_suffix(1);
    std::string text = WithoutCharacterReferences(ToUtf8(value, charset));
    // A value that begins with "//" names a host, not a local file.
    if (text.empty() || text.starts_with("//")) return std::nullopt;
    std::string_view scheme = SchemeOf(text);
    // A value without a scheme is a path as written, with no percent decoding.
    if (scheme.empty()) return text;
    if (!EqualsIgnoringCase(scheme, "file")) return std::nullopt;
    std::string_view rest = std::string_view(text).substr(scheme.size() + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    std::string path = PercentDecoded(rest);
    return path.empty() ? std::nullopt : std::optional<std::string>(path);
}

}  // namespace quillory::mail
