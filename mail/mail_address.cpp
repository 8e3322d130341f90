/*
 * Reads the address texts a person types. The first three functions use GMime's address-list
 * parser: ParseMailbox takes the first plain mailbox, CountMailboxes also counts the members of
 * groups, and EnvelopeAddress falls back to the trimmed text. SplitAddressList splits by hand,
 * tracking quotes and angle-bracket depth so that separators inside them stay in the part. Both
 * control-character helpers treat bytes below 0x20 and 0x7F as control characters.
 */
#include "mail/mail_address.h"

#include "mail/gmime_support.h"

namespace quillory::mail {

std::optional<Mailbox> ParseMailbox(std::string_view text) {
    // Every entry point that parses initialises GMime first, so no call order is needed between
    // them.
    InitialiseGMimeOnce();
    // The view need not end in a NUL, and the parser takes a C string, so a copy is made.
    std::string copy(text);
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(nullptr, copy.c_str()));
    if (!list) return std::nullopt;
    for (int i = 0; i < internet_address_list_length(list.get()); ++i) {
        InternetAddress* address = internet_address_list_get_address(list.get(), i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address)) continue;
        const char* name = internet_address_get_name(address);
        const char* bare = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
        // A mailbox with an empty address, as in "Name <>", is passed over, and the next mailbox
        // is tried.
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
    // A text of only blanks, or an empty one, gives an empty address.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

std::vector<std::string> SplitAddressList(std::string_view text) {
    std::vector<std::string> parts;
    std::string part;
    // Trims each part and drops it if only blanks remain, so "a@x,,b@x" gives two parts.
    auto close = [&] {
        const size_t first = part.find_first_not_of(" \t");
        if (first != std::string::npos) parts.push_back(part.substr(first, part.find_last_not_of(" \t") - first + 1));
        part.clear();
    };
    bool quoted = false;
    int angle = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '\\' && i + 1 < text.size()) part += text[i++];
            else if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (angle == 0 && (c == ',' || c == ';')) {
            close();
            continue;
        } else if (angle == 0 && text.substr(i, 5) == " ::: ") {
            close();
            i += 4;
            continue;
        }
        part += c;
    }
    close();
    return parts;
}

std::string ControlCharacterSentence(std::string_view address, std::string_view what) {
    std::string shown;
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            shown += "\u2423";
        else
            shown += c;
    }
    return "The " + std::string(what) + " \"" + shown +
           "\" contains a line break or another control character, so nothing was sent to it.";
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

}  // namespace quillory::mail
