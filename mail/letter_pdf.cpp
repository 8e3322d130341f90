/*
 * Names, finds and wraps the PDF that carries one recipient's letter. The file name in a send's
 * PDF folder joins a 16-digit hex print of the row's values with the first 16 characters of
 * ContentHash of the address. FindLetterPdf tries that exact name first and otherwise scans the
 * folder for names with the same values prefix. LetterPdfName builds the name the recipient sees,
 * and MessageWithPdf wraps a body fragment as a whole HTML page.
 */
#include "mail/letter_pdf.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "mail/send_journal.h"
#include "mail/send_record.h"

namespace quillory::mail {

namespace {

// Always 16 lowercase digits, zero-padded: 255 gives "00000000000000ff". A uint64 never needs more
// than 16 hex digits, so the 20-byte buffer holds all of them plus the terminator.
std::string Hex(std::uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Every file printed for the same values starts with this prefix, whatever its address part, which
// is what the folder scan matches on.
std::string ValuesPart(const Recipient& recipient) {
    return Hex(RowPrint(recipient)) + '-';
}

}  // namespace

std::string LetterPdfFile(const Recipient& recipient) {
    return ValuesPart(recipient) + ContentHash(recipient.address).substr(0, 16) + ".pdf";
}

std::string FindLetterPdf(const std::string& folder, const Recipient& recipient) {
    const std::string exact = folder + '/' + LetterPdfFile(recipient);
    struct stat info {};
    // lstat does not follow a link, so an entry with the exact name counts as found whatever kind
    // of file it is.
    if (::lstat(exact.c_str(), &info) == 0) return exact;
    // The address was mended since: the letter printed for the same values, when only
    // one was.
    const bool oneLetterForAll = recipient.values.empty() && recipient.columns.empty();
    const std::string prefix = ValuesPart(recipient);
    std::string found;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened reads as no letter at all.
    if (!dir) return {};
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.starts_with(prefix) && name.ends_with(".pdf")) {
            ++matches;
            found = folder + '/' + name;
            if (oneLetterForAll) break;
        }
    }
    ::closedir(dir);
    return matches == 1 || (oneLetterForAll && matches > 0) ? found : std::string();
}

std::string LetterPdfName(std::string_view templateName, std::string_view person) {
    constexpr std::size_t kLongestPerson = 80;  // bytes
    std::string shown;
    for (std::size_t i = 0; i < person.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(person[i]);
        // Cuts only before a byte that starts a UTF-8 character, so a multi-byte character at the
        // 80-byte limit is never split.
        if (shown.size() >= kLongestPerson && (c & 0xC0) != 0x80) break;  // cut between characters
        const bool unfit = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                           std::string_view::npos;
        shown += unfit ? '_' : static_cast<char>(c);
    }
    // Trims leading spaces, dots and underscores and trailing spaces and dots. "__Bo?" becomes
    // "__Bo_" and then "Bo_"; a name made only of such characters leaves just "<template>.pdf".
    const std::size_t first = shown.find_first_not_of(" ._");
    const std::size_t last = shown.find_last_not_of(" .");
    shown = first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
    std::string name(templateName);
    if (!shown.empty()) name += " - " + shown;
    return name + ".pdf";
}

std::string MessageWithPdf(std::string_view fragment, std::string_view charset) {
    // The page uses CRLF line ends and declares the same charset the fragment is written in.
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
    page += charset;
    page += "\"></head><body>\r\n";
    page += fragment;
    page += "\r\n</body></html>\r\n";
    return page;
}

} // namespace quillory::mail
