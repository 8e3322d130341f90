// Reading recipient lists of arbitrary bytes: one address a line, or a table with a
// header row, which is written back byte for byte and, written anew, reads back the same.
#include <cstdint>
#include <string_view>

#include "engine/recipient_list.h"
#include "engine/recipient_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const auto& line : quillory::ReadRecipientList(bytes)) total += line.size();
    if (total > size) __builtin_trap();

    try {
        quillory::RecipientListFormat format = quillory::DetectRecipientListFormat(bytes);
        if (format == quillory::RecipientListFormat::AddressLines) return 0;
        quillory::RecipientTable table = quillory::ReadRecipientTable(bytes);
        if (table.addressColumn >= table.header.size()) __builtin_trap();
        // Read and written back untouched, a table is the same bytes.
        if (quillory::WriteRecipientTable(table) != bytes) __builtin_trap();
        const std::string& charset = table.layout.charset.Name();
        if (charset != "utf-8" && charset != "windows-1252" && !charset.starts_with("utf-16")) return 0;
        // Written anew, it reads back as the same table.
        table.headerText.clear();
        table.rowTexts.clear();
        quillory::RecipientTable again = quillory::ReadRecipientTable(quillory::WriteRecipientTable(table));
        if (again.header != table.header || again.rows != table.rows) __builtin_trap();
    } catch (const quillory::RecipientListError&) {
    }
    return 0;
}
