// The records of a recipient table's text and how its file is laid out: which separator
// it uses (comma, semicolon or tab) and on which line its header stands, found from the
// text the way spreadsheet programs and CSV sniffers do: the header line and the rows
// below it have to agree.
//
// Quotes: in a comma or semicolon file a field in quotes may hold separators, doubled
// quotes and line breaks, and a quote anywhere else is an error. In a tab-separated file
// a quote is an ordinary character unless the whole field is quoted the way spreadsheets
// write it; a quoted field that runs over several lines counts only when its record then
// has as many fields as the header.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct ParsedRecord {
    std::vector<std::string> fields;
    std::size_t rawBegin = 0;  // where the blank lines before the record begin
    std::size_t begin = 0;     // the record's first character
    std::size_t end = 0;       // after its line end, if it has one
    std::size_t firstLine = 1;
    std::size_t lastLine = 1;
    bool everyFilledFieldQuoted = false;  // fields with text, all in quotes
    bool everyEmptyFieldQuoted = false;   // empty fields, all written as ""
    // The lines inside a quoted value of several lines, as numbers in the file.
    std::vector<std::size_t> linesInsideQuotes;
};

// Reads records one after the other. Throws RecipientListError naming the line for a
// comma or semicolon file's broken quotes.
class RecordParser {
public:
    RecordParser(std::string_view text, char delimiter, std::size_t at = 0, std::size_t line = 1);
    // The next record; false at the end of the text. `expectedFields`: the header's field
    // count, for the tab-separated rule on quoted values of several lines (0: unknown).
    bool Next(ParsedRecord& record, std::size_t expectedFields = 0);

private:
    bool ParseRecord(ParsedRecord& record, bool multiLineQuotes);
    std::string_view text_;
    char delimiter_;
    bool tabs_;
    std::size_t at_;
    std::size_t line_;
};

// Where a table's header stands and which separator its lines use.
struct TableShape {
    char delimiter = ',';
    std::size_t headerBegin = 0;  // the first character of the header line
    std::size_t headerLine = 1;
    bool headerNamesAddress = false;  // false: no header title names the address column
};

// The table a text is, if it is one: the first of its first lines that names an address
// column by one of the known titles (the lines before it are a preamble, as LinkedIn
// writes one, when none of them is an address), with the separator the rows below agree
// with best; else a first line of several titles of which none is an address. Nothing
// for a one-address-a-line list.
std::optional<TableShape> SniffTable(std::string_view text);

// A cell that is an e-mail address: "anna@example.org" or "Anna <anna@example.org>".
bool LooksLikeAddress(std::string_view cell);

}  // namespace quillory
