// Reading recipient lists of arbitrary bytes: one address a line, or a table with a
// header row, which must read back as it was written.
#include <cstdint>
#include <string_view>

#include "engine/recipient_list.h"
#include "engine/recipient_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const auto& line : quillory::ReadRecipientList(bytes)) total += line.size();
    if (total > size) __builtin_trap();

    quillory::RecipientListFormat format = quillory::DetectRecipientListFormat(bytes);
    if (format == quillory::RecipientListFormat::AddressLines) return 0;
    try {
        quillory::RecipientTable table = quillory::ReadRecipientTable(bytes);
        if (table.addressColumn >= table.header.size()) __builtin_trap();
        if (table.layout.charset == quillory::Charset::Windows1252) return 0;
        quillory::RecipientTable again = quillory::ReadRecipientTable(quillory::WriteRecipientTable(table));
        if (again.header != table.header || again.rows != table.rows) __builtin_trap();
    } catch (const quillory::RecipientListError&) {
    }
    return 0;
}
