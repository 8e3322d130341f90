/*
 * Reads a delimited recipient list into a RecipientTable and writes it back. Reading decodes the
 * bytes, lets SniffTable pick the separator and header line, and parses the records with
 * RecordParser. It keeps the exact text of the preamble, the header, each row and the trailer,
 * then picks the address column by title or else by content. Writing emits kept texts unchanged
 * and formats only the rows whose kept text is empty, in the quoting style of a neighbouring kept
 * row, then encodes the result in the list's charset behind its mark. rowTexts is either empty or
 * parallel to rows, and WriteRecipientTable checks which.
 */
#include "engine/recipient_table.h"

#include <algorithm>

#include "engine/column_synonyms.h"
#include "engine/recipient_table_parser.h"
#include "engine/text_util.h"
#include "engine/vcard_reader.h"

namespace quillory {

namespace {

constexpr std::string_view kJoinedAddresses = " ::: ";

bool EndsWithLineEnd(std::string_view text) {
    return text.ends_with('\n') || text.ends_with('\r');
}

// The first line end in the text decides; text without one gets CR LF.
std::string LineEndOf(std::string_view text) {
    size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (text[at] == '\n') return "\n";
    // A CR followed by LF is CR LF; a lone CR stays CR.
    return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

// The empty text counts as blank.
bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A value of several lines whose lines after the first look like rows: a quote that
// opened the value may have been meant as part of the text.
bool SwallowsRows(const ParsedRecord& record, char delimiter, size_t headerFields) {
    for (const std::string& field : record.fields) {
        std::vector<std::string> lines = SplitLines(field);
        for (size_t line = 1; line < lines.size(); ++line) {
            if (headerFields >= 2 && size_t(std::count(lines[line].begin(), lines[line].end(), delimiter)) + 1 >=
                                         headerFields)
                return true;
            // With no separator, npos makes the substring the whole line.
            size_t cut = lines[line].find(delimiter);
            if (LooksLikeAddress(std::string_view(lines[line]).substr(0, cut))) return true;
        }
    }
    return false;
}

// Without the joiner, find gives npos and the whole cell is kept.
std::string FirstAddressOf(const std::string& cell) {
    return cell.substr(0, cell.find(kJoinedAddresses));
}

// The one column whose filled cells are all addresses, if there is exactly one.
void FindAddressColumnByContent(RecipientTable& table) {
    std::vector<size_t> found;
    for (size_t column = 0; column < table.header.size(); ++column) {
        // The copies' addresses are not the recipient's.
        const MessageColumn kind = MessageColumnOf(table.header[column]);
        if (kind == MessageColumn::Cc || kind == MessageColumn::Bcc) continue;
        bool any = false, all = true;
        // Blank cells are skipped; the first filled cell that is not an address ends the column's
        // scan. A column of only blanks is never found, because `any` stays false.
        for (size_t row = 0; row < table.rows.size() && all; ++row) {
            const std::string& cell = table.Cell(row, column);
            if (IsBlank(cell)) continue;
            any = true;
            all = LooksLikeAddress(FirstAddressOf(cell));
        }
        if (any && all) found.push_back(column);
    }
    // Exactly one candidate is taken; none, or several, is refused below.
    if (found.size() == 1) {
        table.addressColumn = found.front();
        table.addressFound = AddressColumnFound::ByContent;
        return;
    }
    if (found.empty())
        throw RecipientListError(
            "The recipient list has no address column: no column title names one (such as Email, E-mail "
            "Address or E-Mail-Adresse) and no column holds only addresses. Give the address column one of "
            "those titles in the header line.");
    std::string titles;
    for (size_t column : found) titles += (titles.empty() ? "\"" : ", \"") + table.header[column] + "\"";
    throw RecipientListError("Several columns of the recipient list hold addresses (" + titles +
                             ") and no column title says which one to send to. Give that column the title "
                             "Email in the header line.");
}

// Refuses a text that the charset cannot store, naming its cell.
void CheckStorable(const std::string& utf8, const Charset& charset, size_t row, const std::string& column) {
    // UTF charsets can store every character, so they are not checked.
    if (charset == Charset::Utf8 || charset.Name().starts_with("utf-")) return;
    // The text is converted into the charset and back; any character that comes back different
    // means the charset cannot store it.
    if (ToUtf8(FromUtf8(utf8, charset, false), charset) == utf8) return;
    // Row 0 is the header. WriteRecipientTable passes data rows as row + 1, so the first data row
    // reads "Row 1".
    throw RecipientListError((row == 0 ? std::string("The header") : "Row " + std::to_string(row)) +
                             ", column \"" + column + "\": \"" + utf8 + "\" has characters that " +
                             charset.Name() +
                             ", the character set of this list, cannot store. Change them before saving.");
}

// How the fields of a record written anew are quoted: as in `styleText`, a record of the
// same file.
struct QuoteStyle {
    bool filled = false;  // every field with text in quotes
    bool empty = false;   // empty fields written as ""
};

// Copies the quoting of the first record in `styleText`. When that text does not parse or holds no
// record, filled fields follow quoteEveryField and empty ones stay unquoted.
QuoteStyle StyleOf(std::string_view styleText, const TableLayout& layout) {
    QuoteStyle style{layout.quoteEveryField, false};
    try {
        RecordParser parser(styleText, layout.delimiter);
        ParsedRecord record;
        if (parser.Next(record)) style = {record.everyFilledFieldQuoted, record.everyEmptyFieldQuoted};
    } catch (const RecipientListError&) {
    }
    return style;
}

std::string FormatRecord(const std::vector<std::string>& fields, const RecipientTable& table, size_t row,
                         QuoteStyle style) {
    const TableLayout& layout = table.layout;
    // A record of one empty field would be an empty line, which readers skip.
    if (fields.size() == 1 && fields.front().empty()) return "\"\"";
    std::string out;
    for (size_t column = 0; column < fields.size(); ++column) {
        if (column > 0) out += layout.delimiter;
        const std::string& value = fields[column];
        CheckStorable(value, layout.charset, row, column < table.header.size() ? table.header[column] : "");
        bool tabs = layout.format == RecipientListFormat::TabSeparated;
        // A separator or line break always needs quotes. A quote does too: in a tab-separated file
        // only a leading one, since the parser reads other quotes there as text, and in CSV any
        // one.
        bool needsQuotes =
            value.find_first_of(std::string{layout.delimiter, '\r', '\n'}) != std::string::npos ||
            (tabs ? value.starts_with('"') : Contains(value, "\""));
        // Otherwise a value is quoted only when the style says so for its kind, empty or filled.
        if (!(needsQuotes || (value.empty() ? style.empty : style.filled))) {
            out += value;
            continue;
        }
        out += '"';
        // A quote inside the value is doubled, as the parser reads it back.
        for (char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
        out += '"';
    }
    return out;
}

}  // namespace

const std::string& RecipientTable::Cell(size_t row, size_t column) const {
    static const std::string kEmpty;
    // at() throws std::out_of_range for a row past the end; a column past a short row gives the
    // shared empty string.
    const std::vector<std::string>& fields = rows.at(row);
    return column < fields.size() ? fields[column] : kEmpty;
}

std::string RecipientTable::Address(size_t row) const {
    return FirstAddressOf(Cell(row, addressColumn));
}

RecipientListFormat DetectRecipientListFormat(std::string_view bytes) {
    // A contact file is known before any decoding.
    if (IsVCard(bytes)) return RecipientListFormat::VCard;
    std::optional<TableShape> shape;
    try {
        // A decode failure leaves `shape` empty, so the list goes to the one-address-a-line path,
        // whose reading gives the refusal.
        shape = SniffTable(DecodeRecipientList(bytes).text);
    } catch (const RecipientListError&) {
        // Not text: reading it as a list of addresses says why in a sentence.
    }
    if (!shape) return RecipientListFormat::AddressLines;
    return shape->delimiter == '\t' ? RecipientListFormat::TabSeparated : RecipientListFormat::Csv;
}

RecipientTable ReadRecipientTable(std::string_view bytes, std::string_view fileName) {
    if (IsVCard(bytes)) return ReadVCardTable(bytes);
    RecipientTable table;
    TableLayout& layout = table.layout;
    DecodedList list = DecodeRecipientList(bytes, fileName);
    layout.byteOrderMark = list.byteOrderMark;
    layout.charset = list.charset;
    std::string_view text = list.text;
    // Without a sniffed shape, a default-constructed TableShape supplies the separator and header
    // position.
    TableShape shape = SniffTable(text).value_or(TableShape{});
    layout.delimiter = shape.delimiter;
    layout.format = shape.delimiter == '\t' ? RecipientListFormat::TabSeparated : RecipientListFormat::Csv;
    // Taken from the header onward, so the line ends of a preamble do not decide.
    layout.lineEnd = LineEndOf(text.substr(shape.headerBegin));
    layout.finalLineEnd = EndsWithLineEnd(text);

    RecordParser parser(text, shape.delimiter, shape.headerBegin, shape.headerLine);
    ParsedRecord record;
    if (!parser.Next(record)) throw RecipientListError("The recipient list is empty: it has no header row.");
    table.preamble = text.substr(0, shape.headerBegin);
    table.header = std::move(record.fields);
    // Starts at rawBegin, so it includes the blank lines before the header.
    table.headerText = text.substr(record.rawBegin, record.end - record.rawBegin);
    layout.quoteEveryField = record.everyFilledFieldQuoted;
    size_t last = record.end;
    // Passing the header's width lets a tab-separated record that swallowed lines be read again on
    // one line.
    while (parser.Next(record, table.header.size())) {
        // Only a record that crossed line breaks inside quotes can raise a doubt; the row number
        // counts data rows from 1.
        if (!record.linesInsideQuotes.empty() && SwallowsRows(record, layout.delimiter, table.header.size()))
            table.doubts.push_back(
                "Row " + std::to_string(table.rows.size() + 1) + " runs over lines " +
                std::to_string(record.firstLine) + " to " + std::to_string(record.lastLine) +
                " of the list: a value in quotes holds lines that look like rows of their own, so a quote "
                "may be missing there. The people on those lines would get no letter.");
        table.rowTexts.emplace_back(text.substr(record.rawBegin, record.end - record.rawBegin));
        table.rows.push_back(std::move(record.fields));
        last = record.end;
    }
    // Whatever follows the last record, such as blank lines, is kept as it stood.
    table.trailer = text.substr(last);

    // A title match wins, the first such column from the left; addressFound keeps its ByTitle
    // default.
    for (size_t column = 0; column < table.header.size(); ++column)
        if (IsAddressHeader(table.header[column])) {
            table.addressColumn = column;
            return table;
        }
    FindAddressColumnByContent(table);
    return table;
}

std::string WriteRecipientTable(const RecipientTable& table) {
    if (table.layout.format == RecipientListFormat::VCard)
        throw RecipientListError(
            "A contact file (.vcf) is not saved from here: change the contacts in your address book and "
            "export them again.");
    const TableLayout& layout = table.layout;
    std::string out = table.preamble;
    bool open = false;     // the last record written has no line end yet
    bool lastNew = false;  // and was written anew
    // A kept text carries its own line end, so the file's line end is added only before the next
    // record, and only when the previous one lacks it.
    auto add = [&](const std::string& record, bool anew) {
        if (open) out += layout.lineEnd;
        out += record;
        open = anew || !EndsWithLineEnd(record);
        lastNew = anew;
    };
    // rowTexts that are not parallel to rows are ignored, and every row is written anew.
    bool keptRows = table.rowTexts.size() == table.rows.size();
    if (!table.headerText.empty())
        add(table.headerText, false);
    else
        add(FormatRecord(table.header, table, 0,
                         {layout.quoteEveryField, keptRows && !table.rowTexts.empty()
                                                      ? StyleOf(table.rowTexts.front(), layout).empty
                                                      : false}),
            true);
    const std::string* styleRow = nullptr;  // the last row written as it came
    for (size_t row = 0; row < table.rows.size(); ++row) {
        if (keptRows && !table.rowTexts[row].empty()) {
            styleRow = &table.rowTexts[row];
            add(*styleRow, false);
            continue;
        }
        // In the style of the row before, or of the next row kept, or of the header.
        const std::string* neighbour = styleRow;
        for (size_t next = row + 1; !neighbour && keptRows && next < table.rows.size(); ++next)
            if (!table.rowTexts[next].empty()) neighbour = &table.rowTexts[next];
        if (!neighbour && !table.headerText.empty()) neighbour = &table.headerText;
        QuoteStyle style = neighbour ? StyleOf(*neighbour, layout) : QuoteStyle{layout.quoteEveryField, false};
        add(FormatRecord(table.rows[row], table, row + 1, style), true);
    }
    // A final line end is added only after a record written anew, and only when the file ended
    // with one; kept texts already end as they came.
    if (open && lastNew && layout.finalLineEnd) out += layout.lineEnd;
    out += table.trailer;
    std::string bytes;
    // The mark matches the charset: the UTF-16 marks by name, the UTF-8 mark for any other
    // charset.
    if (layout.byteOrderMark)
        bytes = layout.charset.Name() == "utf-16le"   ? "\xFF\xFE"
                : layout.charset.Name() == "utf-16be" ? "\xFE\xFF"
                                                      : "\xEF\xBB\xBF";
    return bytes + FromUtf8(out, layout.charset, false);
}

// Example: "a,b\r\n" with count 2 gives end = 3, so two commas go in before the CR LF, giving
// "a,b,,\r\n". A text of only line ends gets the separators at its start.
std::string WithEmptyFieldsAdded(std::string_view rowText, size_t count, char delimiter) {
    size_t end = rowText.find_last_not_of("\r\n");
    end = end == std::string_view::npos ? 0 : end + 1;
    std::string text(rowText);
    text.insert(end, count, delimiter);
    return text;
}

}  // namespace quillory
