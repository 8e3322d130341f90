#include "mail/mail_address.h"

#include "mail/gmime_support.h"

namespace quillory::mail {

std::optional<Mailbox> ParseMailbox(std::string_view text) {
    InitialiseGMimeOnce();
    std::string copy(text);
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, copy.c_str()));
    if (!list) return std::nullopt;
    for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
        InternetAddress* address = internet_address_list_get_address(list.get(), i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
        const char* name = internet_address_get_name(address);
        const char* bare = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        if (!bare || !*bare) continue;
        return Mailbox{name ? name : "", bare};
    }
    return std::nullopt;
}

std::size_t CountMailboxes(std::string_view text) {
    InitialiseGMimeOnce();
    std::string copy(text);
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, copy.c_str()));
    if (!list) return 0;
    std::size_t count = 0;
    for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
        InternetAddress* address = internet_address_list_get_address(list.get(), i);
        if (INTERNET_ADDRESS_IS_MAILBOX(address)) ++count;
        else if (INTERNET_ADDRESS_IS_GROUP(address))
            count += static_cast<std::size_t>(
                internet_address_list_length(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address))));
    }
    return count;
}

std::string EnvelopeAddress(std::string_view text) {
    if (auto mailbox = ParseMailbox(text)) return mailbox->address;
    constexpr std::string_view kBlanks = " \t";
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace quillory::mail
