// The tab-separated reader over arbitrary rows below a header: quotes never make it fail,
// and the rows written anew read back as the same rows.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/recipient_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rows(reinterpret_cast<const char*>(data), size);
    if (!quillory::IsValidUtf8(rows) || rows.find('\0') != std::string_view::npos) return 0;
    std::string text = "Email\tName\tNote\n" + std::string(rows);
    quillory::RecipientTable table;
    try {
        table = quillory::ReadRecipientTable(text);
    } catch (const quillory::RecipientListError&) {
        __builtin_trap();  // the header names the address column and quotes are no errors here
    }
    if (table.layout.format != quillory::RecipientListFormat::TabSeparated || table.addressColumn != 0)
        __builtin_trap();
    if (quillory::WriteRecipientTable(table) != text) __builtin_trap();
    table.rowTexts.clear();
    table.trailer.clear();
    quillory::RecipientTable again = quillory::ReadRecipientTable(quillory::WriteRecipientTable(table));
    if (again.header != table.header || again.rows != table.rows) __builtin_trap();
    return 0;
}
