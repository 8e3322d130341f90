// Recipient lists with columns: a CSV file with commas or semicolons (quoted fields may
// hold separators, quotes and line breaks) or a tab-separated file, each with a header
// row that names an address column, perhaps after a preamble of notes. A list without
// such a header is the one-address-a-line list of recipient_list.h. A table keeps the
// text of every row as it stood in the file, so that saving writes the rows nobody
// edited byte for byte as they came.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/errors.h"
#include "engine/recipient_list_text.h"

namespace quillory {

// VCard: a contact file (engine/vcard_reader.h), read as a table but never written as one.
enum class RecipientListFormat { AddressLines, Csv, TabSeparated, VCard };

// How a table file was written, so that saving it writes it the same way.
struct TableLayout {
    RecipientListFormat format = RecipientListFormat::Csv;
    char delimiter = ',';  // ',' or ';' for CSV, '\t' for tab-separated
    Charset charset = Charset::Utf8;  // utf-8, utf-16le, utf-16be, windows-1252 or another iconv name
    bool byteOrderMark = false;
    std::string lineEnd = "\r\n";
    bool quoteEveryField = false;  // as the Outlook export writes: the header's fields all in quotes
    bool finalLineEnd = true;

    bool operator==(const TableLayout&) const = default;
};

// How the address column was found: by its title, or as the one column whose filled
// cells are addresses when no title names it.
enum class AddressColumnFound { ByTitle, ByContent };

struct RecipientTable {
    TableLayout layout;
    std::vector<std::string> header;             // UTF-8
    std::vector<std::vector<std::string>> rows;  // UTF-8; a row keeps the fields it had
    size_t addressColumn = 0;
    AddressColumnFound addressFound = AddressColumnFound::ByTitle;

    // The file's text around the records, in UTF-8, written back as it was: the lines
    // before the header, the header line as it stood (empty once the header is changed),
    // each row's text with the blank lines before it and its line end (empty for a row
    // written anew; as many as `rows`, or none), and the blank lines after the last row.
    std::string preamble;
    std::string headerText;
    std::vector<std::string> rowTexts;
    std::string trailer;

    // Sentences about rows that do not match the file's lines in a way its quotes explain.
    std::vector<std::string> doubts;

    bool operator==(const RecipientTable&) const = default;

    // The cell, or the empty text when the row is shorter.
    const std::string& Cell(size_t row, size_t column) const;
    // The recipient's address as it stands in the address column. A cell holding several
    // addresses joined by " ::: " (as contact exports write them) gives the first.
    std::string Address(size_t row) const;
    // The title of the address column.
    const std::string& AddressColumnTitle() const { return header.at(addressColumn); }
};

// True for the header titles that name the address column in the exports of address
// books in English, Spanish, French, German, Dutch, Italian and Japanese ("Email",
// "E-mail Address", "E-Mail-Adresse", "Correo electrónico", "電子メール アドレス", ...).
bool IsAddressHeader(std::string_view header);

// VCard for a contact file (IsVCard). A table when one of the first lines, split at
// commas, semicolons or tabs as the rows below agree, names an address column; also when
// the first line has several fields of which none is an address (a table whose address
// column has an unknown title). Anything else is a one-address-a-line list, also bytes
// that are not text, which DecodeRecipientList then refuses.
RecipientListFormat DetectRecipientListFormat(std::string_view bytes);

// Reads a table, or a contact file as ReadVCardTable does; throws RecipientListError
// naming the line for a quoted field that does not end, a stray quote in a comma or
// semicolon file, or a header without an address column that no column's content makes
// up for; and naming `fileName` for bytes that are not text in a charset this program
// reads.
RecipientTable ReadRecipientTable(std::string_view bytes, std::string_view fileName = {});

// The table in its layout: rows with their text as read are written as it was, others
// anew in the style of the row before them. Throws RecipientListError naming the cell
// when a text written anew has a character that the layout's charset cannot store, and
// for a contact file's table.
std::string WriteRecipientTable(const RecipientTable& table);

// A row's text as read, with `count` empty fields more at its end (before its line end),
// for a column added to the table.
std::string WithEmptyFieldsAdded(std::string_view rowText, size_t count, char delimiter);

}  // namespace quillory
