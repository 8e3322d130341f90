/*
 * Works out where copies of sent letters go on the IMAP server. It guesses the IMAP host from the
 * SMTP host and reads LIST reply lines into ListedMailbox values. SentFolderOf then picks the Sent
 * folder among them, and ImapFolderName writes a UTF-8 folder name in IMAP's modified UTF-7.
 * SentFolderOf feeds each reply line to ParseListLine, which reads the delimiter and name with
 * TakeString. ImapFolderName decodes with CodePoints and encodes each run of non-printable
 * characters with ShiftedRun.
 */
#include "mail/sent_folder.h"

#include <cstdint>
#include <vector>

#include "engine/text_util.h"

namespace quillory::mail {

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    // Once a non-blank has been found, find_last_not_of cannot fail, and the length runs from the
    // first to the last non-blank inclusive: "  ab " gives "ab".
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// Reads an IMAP astring or NIL from the front of `text`: an atom, or a quoted string
// with \" and \\ inside. False for a literal or nothing readable.
bool TakeString(std::string_view& text, std::string& out, bool& nil) {
    out.clear();
    nil = false;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // A literal starts with "{" and is not read, so ParseListLine drops the whole line.
    if (text.empty() || text.front() == '{') return false;
    if (text.front() == '"') {
        for (size_t i = 1; i < text.size(); ++i) {
            // A backslash takes the next byte as it is. A backslash as the very last byte is kept
            // as an ordinary byte, and the loop then ends without a closing quote.
            if (text[i] == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (text[i] == '"') {
                text.remove_prefix(i + 1);
                return true;
            } else {
                out += text[i];
            }
        }
        return false;  // no closing quote
    }
    // An atom ends at the next space, which is left in text and skipped by the next call.
    const size_t end = text.find(' ');
    out = std::string(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    // NIL is recognised only unquoted, so a quoted "NIL" is an ordinary name.
    nil = EqualsIgnoringCase(out, "NIL");
    return !out.empty();
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<std::uint32_t> CodePoints(std::string_view utf8) {
    std::vector<std::uint32_t> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // extra is the number of continuation bytes the lead byte announces. It is -1 for a
        // continuation byte or for a lead byte of 0xF8 or above.
        const int extra = byte < 0x80 ? 0 : (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : (byte & 0xF8) == 0xF0 ? 3 : -1;
        std::uint32_t point = extra == 0 ? byte : extra == 1 ? byte & 0x1F : extra == 2 ? byte & 0x0F : byte & 0x07;
        // A sequence cut off by the end of the text is invalid, and so is any negative extra.
        // Because valid is checked first, least is never indexed by -1.
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // least[extra] rejects overlong forms: C0 80 decodes to 0, which is below 0x80, so it
        // becomes U+FFFD. Surrogates and values above U+10FFFF are rejected the same way.
        if (!valid || point < least[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            points.push_back(0xFFFD);
            // Only the bad lead byte is skipped, so the bytes after it are read again as new
            // starts, and each stray continuation byte gives its own U+FFFD.
            ++i;
            continue;
        }
        points.push_back(point);
        i += static_cast<size_t>(extra) + 1;
    }
    return points;
}

// Base64 with "," for "/" and no padding, over UTF-16 big-endian units.
std::string ShiftedRun(const std::vector<std::uint16_t>& units) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";
    std::vector<unsigned char> bytes;
    for (std::uint16_t unit : units) {
        // Each UTF-16 unit goes high byte first.
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    }
    std::string out = "&";
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += kDigits[(bits >> count) & 0x3F];
        }
    }
    // Leftover bits are padded with zeros to a whole digit. For É, U+00C9, the first 12 bits give
    // "A" and "M", and the last 4 bits padded to 100100 give "k", hence "&AMk-".
    if (count > 0) out += kDigits[(bits << (6 - count)) & 0x3F];
    return out + "-";
}

} // namespace

std::string ImapHostFor(std::string_view smtpHost) {
    std::string host(Trimmed(smtpHost));
    const std::string lower = LowerAscii(host);
    // The prefix is tested on the lowercased copy, but the rest keeps its case: "SMTP.Example.org"
    // gives "imap.Example.org".
    if (lower.rfind("smtp.", 0) == 0) return "imap." + host.substr(5);
    if (lower.rfind("smtp-", 0) == 0) return "imap-" + host.substr(5);
    return host;
}

std::optional<ListedMailbox> ParseListLine(std::string_view line) {
    line = Trimmed(line);
    if (line.size() < 7 || line.substr(0, 2) != "* ") return std::nullopt;
    line.remove_prefix(2);
    const size_t space = line.find(' ');
    if (space == std::string_view::npos || !EqualsIgnoringCase(line.substr(0, space), "LIST")) return std::nullopt;
    line.remove_prefix(space + 1);
    if (line.empty() || line.front() != '(') return std::nullopt;
    const size_t close = line.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    ListedMailbox mailbox;
    std::string_view attributes = line.substr(1, close - 1);
    while (!attributes.empty()) {
        const size_t end = attributes.find(' ');
        // Attributes are compared whole and ignoring case, so "\sent" counts and "\Sentx" does
        // not.
        if (EqualsIgnoringCase(attributes.substr(0, end), "\\Sent")) mailbox.sent = true;
        attributes = end == std::string_view::npos ? std::string_view() : attributes.substr(end + 1);
    }
    line.remove_prefix(close + 1);
    bool nil = false;
    if (!TakeString(line, mailbox.delimiter, nil)) return std::nullopt;
    // A NIL delimiter leaves the delimiter empty, which SentFolderOf treats as a name of one
    // level.
    if (nil) mailbox.delimiter.clear();
    // A NIL name makes the line unusable, and so does a missing or literal name.
    if (!TakeString(line, mailbox.name, nil) || nil) return std::nullopt;
    // What follows the name (extended data such as CHILDINFO) says nothing of use here.
    return mailbox;
}

std::optional<std::string> SentFolderOf(std::string_view listReply) {
    std::optional<std::string> named;
    while (!listReply.empty()) {
        const size_t end = listReply.find('\n');
        const std::optional<ListedMailbox> mailbox = ParseListLine(listReply.substr(0, end));
        // A trailing "\r" on each line is removed by Trimmed inside ParseListLine.
        listReply = end == std::string_view::npos ? std::string_view() : listReply.substr(end + 1);
        if (!mailbox) continue;
        // The first \Sent line wins at once, even after a name match, so a \Sent mark always beats
        // a folder merely called Sent.
        if (mailbox->sent) return mailbox->name;
        const std::string& name = mailbox->name;
        // The last level is whatever follows the last delimiter: with ".", "INBOX.Sent" gives
        // "Sent". Without a delimiter the whole name is compared.
        const size_t cut = mailbox->delimiter.empty() ? std::string::npos : name.rfind(mailbox->delimiter);
        const std::string last = cut == std::string::npos ? name : name.substr(cut + mailbox->delimiter.size());
        if (!named && EqualsIgnoringCase(last, "Sent")) named = name;
    }
    return named;
}

std::string ImapFolderName(std::string_view utf8) {
    std::string out;
    std::vector<std::uint16_t> run;
    auto flush = [&] {
        if (!run.empty()) out += ShiftedRun(run);
        run.clear();
    };
    for (std::uint32_t point : CodePoints(utf8)) {
        // Printable ASCII is written as itself and ends any pending run. Everything else, control
        // characters and DEL included, joins the run.
        if (point >= 0x20 && point <= 0x7E) {
            flush();
            // "&" opens a shifted run in this encoding, so a real "&" is written "&-".
            out += point == '&' ? std::string("&-") : std::string(1, static_cast<char>(point));
        } else if (point < 0x10000) {
            run.push_back(static_cast<std::uint16_t>(point));
        } else {
            // A code point above U+FFFF becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            point -= 0x10000;
            run.push_back(static_cast<std::uint16_t>(0xD800 + (point >> 10)));
            run.push_back(static_cast<std::uint16_t>(0xDC00 + (point & 0x3FF)));
        }
    }
    // This flush encodes a run that reaches the end of the name.
    flush();
    return out;
}

} // namespace quillory::mail
