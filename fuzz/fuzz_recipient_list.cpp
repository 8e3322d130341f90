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
        // Read and written back untouched, a table is the same bytes (in the charsets whose
        // bytes and characters map one to one; cp932 has characters with two codes).
        const std::string& charset = table.layout.charset.Name();
        if (charset != "utf-8" && charset != "windows-1252" && !charset.starts_with("utf-16")) return 0;
        if (quillory::WriteRecipientTable(table) != bytes) __builtin_trap();
        // Written anew, a table whose first line names its address column reads back as the
        // same table. (Without such a header, rows quoted anew may change which line looks
        // like the header.)
        if (!table.preamble.empty() || table.addressFound != quillory::AddressColumnFound::ByTitle) return 0;
        table.headerText.clear();
        table.rowTexts.clear();
        // (A table of one column may read with another separator once its values are
        // quoted anew: then the rows are another reading of the same file.)
        quillory::RecipientTable again = quillory::ReadRecipientTable(quillory::WriteRecipientTable(table));
        if (again.layout.delimiter != table.layout.delimiter && table.header.size() == 1) return 0;
        if (again.header != table.header || again.rows != table.rows) __builtin_trap();
    } catch (const quillory::RecipientListError&) {
    }
    return 0;
}
