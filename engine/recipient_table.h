// Recipient lists with columns: a CSV file (quoted fields may hold commas, quotes and
// line breaks) or a tab-separated file, each with a header row that names an address
// column. A list without such a header is the one-address-a-line list of
// recipient_list.h. Tables are read and written by libcsv.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/errors.h"

namespace quillory {

// VCard: a contact file (engine/vcard_reader.h), read as a table but never written as one.
enum class RecipientListFormat { AddressLines, Csv, TabSeparated, VCard };

// How a table file was written, so that saving it writes it the same way.
struct TableLayout {
    RecipientListFormat format = RecipientListFormat::Csv;
    Charset charset = Charset::Utf8;  // utf-8, utf-16le, utf-16be or windows-1252
    bool byteOrderMark = false;
    std::string lineEnd = "\r\n";
    bool quoteEveryField = false;  // as the Outlook export writes
    bool finalLineEnd = true;

    bool operator==(const TableLayout&) const = default;
};

struct RecipientTable {
    TableLayout layout;
    std::vector<std::string> header;             // UTF-8
    std::vector<std::vector<std::string>> rows;  // UTF-8; a row keeps the fields it had
    size_t addressColumn = 0;

    bool operator==(const RecipientTable&) const = default;

    // The cell, or the empty text when the row is shorter.
    const std::string& Cell(size_t row, size_t column) const;
    // The recipient's address as it stands in the address column. A cell holding several
    // addresses joined by " ::: " (as contact exports write them) gives the first.
    std::string Address(size_t row) const;
};

// A list file that cannot be read as the table its header promises.
class RecipientListError : public EngineError {
public:
    using EngineError::EngineError;
};

// The headers that name the address column, compared ignoring letter case and
// surrounding blanks: "Email", "E-mail", "Mail", "To", "Primary Email", "E-mail 1 - Value",
// "E-mail Address".
bool IsAddressHeader(std::string_view header);

// VCard for a contact file (IsVCard). A table when the first line, split at tabs (if it has one) or as CSV, names an address
// column; also when it has several fields of which none looks like an address (a table
// whose address column has an unknown name, which ReadRecipientTable refuses). Anything
// else is a one-address-a-line list.
RecipientListFormat DetectRecipientListFormat(std::string_view bytes);

// Reads a table, or a contact file as ReadVCardTable does; throws RecipientListError naming the line for a quoted field that does
// not end, a stray quote, or a header without an address column. UTF-8 (with or without
// byte-order mark), UTF-16 with byte-order mark, or, when the bytes are not UTF-8,
// Windows-1252.
RecipientTable ReadRecipientTable(std::string_view bytes);

// The table in its layout. Throws RecipientListError naming the cell when a text has a
// character that the layout's charset cannot store, and for a contact file's table.
std::string WriteRecipientTable(const RecipientTable& table);

}  // namespace quillory
