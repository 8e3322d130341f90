#include "mail/letter_pdf.h"

#include <cstdint>
#include <cstdio>

#include "mail/send_journal.h"

namespace quillory::mail {

std::string LetterPdfFile(const Recipient& recipient) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](std::string_view bytes) {
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xff) * 1099511628211ull;
    };
    add(recipient.address);
    add(std::to_string(RowPrint(recipient)));
    char name[24];
    std::snprintf(name, sizeof name, "%016llx.pdf", static_cast<unsigned long long>(hash));
    return name;
}

std::string LetterPdfName(std::string_view templateName, std::string_view person) {
    constexpr std::size_t kLongestPerson = 80;  // bytes
    std::string shown;
    for (std::size_t i = 0; i < person.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(person[i]);
        if (shown.size() >= kLongestPerson && (c & 0xC0) != 0x80) break;  // cut between characters
        const bool unfit = c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                                           std::string_view::npos;
        shown += unfit ? '_' : static_cast<char>(c);
    }
    const std::size_t first = shown.find_first_not_of(" ._");
    const std::size_t last = shown.find_last_not_of(" .");
    shown = first == std::string::npos ? std::string() : shown.substr(first, last - first + 1);
    std::string name(templateName);
    if (!shown.empty()) name += " - " + shown;
    return name + ".pdf";
}

std::string MessageWithPdf(std::string_view fragment, std::string_view charset) {
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
    page += charset;
    page += "\"></head><body>\r\n";
    page += fragment;
    page += "\r\n</body></html>\r\n";
    return page;
}

} // namespace quillory::mail
