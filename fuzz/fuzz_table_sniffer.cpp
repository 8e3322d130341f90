// Finding a table's separator and header line in arbitrary text: the header found begins
// a line, its separator is one of the three, a header found by title names an address
// column, and the records read from there follow each other without gaps to the end.
#include <cstdint>
#include <string_view>

#include "engine/recipient_list_text.h"
#include "engine/recipient_table.h"
#include "engine/recipient_table_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<quillory::TableShape> shape = quillory::SniffTable(text);
    if (!shape) return 0;
    char delimiter = shape->delimiter;
    if (delimiter != ',' && delimiter != ';' && delimiter != '\t') __builtin_trap();
    if (shape->headerBegin >= text.size()) __builtin_trap();
    if (shape->headerBegin > 0 && text[shape->headerBegin - 1] != '\n' && text[shape->headerBegin - 1] != '\r')
        __builtin_trap();
    quillory::RecordParser parser(text, delimiter, shape->headerBegin, shape->headerLine);
    quillory::ParsedRecord record;
    std::size_t end = shape->headerBegin, fields = 0;
    try {
        for (bool header = true; parser.Next(record, fields); header = false) {
            if (record.rawBegin != end || record.begin < record.rawBegin || record.end <= record.begin ||
                record.end > text.size() || record.lastLine < record.firstLine)
                __builtin_trap();
            if (header && shape->headerNamesAddress) {
                bool named = false;
                for (const auto& title : record.fields) named = named || quillory::IsAddressHeader(title);
                if (!named || record.firstLine != shape->headerLine) __builtin_trap();
            }
            if (header) fields = record.fields.size();
            end = record.end;
        }
    } catch (const quillory::RecipientListError&) {
        if (delimiter == '\t') __builtin_trap();  // a quote is never an error in a tab-separated file
        return 0;
    }
    if (text.substr(end).find_first_not_of("\r\n") != std::string_view::npos) __builtin_trap();
    return 0;
}
