// Reading contact files of arbitrary bytes: every card gives a row as wide as the header,
// with the address column first, and a table that is never written back.
#include <cstdint>
#include <string_view>

#include "engine/recipient_table.h"
#include "engine/vcard_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool vCard = quillory::IsVCard(bytes);
    if (vCard != (quillory::DetectRecipientListFormat(bytes) == quillory::RecipientListFormat::VCard))
        __builtin_trap();
    try {
        quillory::RecipientTable table = quillory::ReadVCardTable(bytes);
        if (table.rows.empty() || table.addressColumn != 0 || table.header.size() < 2) __builtin_trap();
        for (const auto& row : table.rows)
            if (row.size() != table.header.size()) __builtin_trap();
        try {
            quillory::WriteRecipientTable(table);
            __builtin_trap();
        } catch (const quillory::RecipientListError&) {
        }
    } catch (const quillory::RecipientListError&) {
        if (vCard) __builtin_trap();  // a file that begins with a card has one
    }
    return 0;
}
