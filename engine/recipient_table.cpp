#include "engine/recipient_table.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <memory>

#include "engine/text_util.h"
#include "engine/vcard_reader.h"

namespace quillory {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeByteOrderMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeByteOrderMark = "\xFE\xFF";
constexpr std::string_view kJoinedAddresses = " ::: ";

std::string_view TrimBlanks(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Blanks around an unquoted field belong to it, as RFC 4180 has it.
int NoBlankIsSpace(unsigned char) {
    return 0;
}

// libcsv hands over fields and record ends through callbacks; this gathers them.
struct Records {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> current;
    size_t chunkLine = 1;        // the line of the chunk being parsed
    size_t recordStartLine = 1;  // the line where the record being parsed began

    static void OnField(void* field, size_t length, void* self) {
        auto* records = static_cast<Records*>(self);
        records->current.emplace_back(field ? static_cast<const char*>(field) : "", field ? length : 0);
    }
    static void OnRecordEnd(int, void* self) {
        auto* records = static_cast<Records*>(self);
        records->rows.push_back(std::move(records->current));
        records->current.clear();
        records->recordStartLine = records->chunkLine + 1;
    }
};

struct ParserDeleter {
    void operator()(csv_parser* parser) const {
        csv_free(parser);
        delete parser;
    }
};
using Parser = std::unique_ptr<csv_parser, ParserDeleter>;

Parser MakeParser(RecipientListFormat format) {
    bool tabs = format == RecipientListFormat::TabSeparated;
    // Tab-separated files often hold quotes inside plain values; CSV files must quote them.
    unsigned char options = tabs ? CSV_STRICT_FINI : CSV_STRICT | CSV_STRICT_FINI;
    Parser parser(new csv_parser);
    if (csv_init(parser.get(), options) != 0)
        throw RecipientListError("Out of memory while reading the list.");
    csv_set_delim(parser.get(), tabs ? CSV_TAB : CSV_COMMA);
    csv_set_space_func(parser.get(), NoBlankIsSpace);
    return parser;
}

// Parses records line by line, so that an error can name the line it stands on.
Records ParseRecords(std::string_view bytes, RecipientListFormat format) {
    Parser parser = MakeParser(format);
    Records records;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        std::string_view chunk = bytes.substr(at, end - at);
        if (csv_parse(parser.get(), chunk.data(), chunk.size(), Records::OnField, Records::OnRecordEnd,
                      &records) != chunk.size())
            throw RecipientListError("Line " + std::to_string(records.chunkLine) +
                                     " of the recipient list has a quote inside a field that does not "
                                     "begin with one, or text after a closing quote. A field with "
                                     "quotes must be written in quotes, each quote doubled.");
        at = end;
        ++records.chunkLine;
    }
    if (csv_fini(parser.get(), Records::OnField, Records::OnRecordEnd, &records) != 0)
        throw RecipientListError("The quoted field that begins on line " +
                                 std::to_string(records.recordStartLine) +
                                 " of the recipient list never ends: its closing quote is missing.");
    return records;
}

std::string_view FirstLine(std::string_view bytes) {
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

// The list's text in UTF-8, and how it was stored: UTF-8, UTF-16 (as a spreadsheet's
// "Unicode text" is) or, when the bytes are not UTF-8, Windows-1252.
struct DecodedList {
    std::string text;
    Charset charset = Charset::Utf8;
    bool byteOrderMark = false;
};

DecodedList Decode(std::string_view bytes) {
    for (auto [mark, charset] :
         {std::pair{kUtf8ByteOrderMark, "utf-8"}, std::pair{kUtf16LeByteOrderMark, "utf-16le"},
          std::pair{kUtf16BeByteOrderMark, "utf-16be"}})
        if (bytes.starts_with(mark)) {
            Charset stored{charset};
            return {ToUtf8(bytes.substr(mark.size()), stored), stored, true};
        }
    Charset stored = DetectTextCharset(bytes);
    return {ToUtf8(bytes, stored), stored, false};
}

std::string_view ByteOrderMarkOf(const Charset& charset) {
    if (charset.Name() == "utf-16le") return kUtf16LeByteOrderMark;
    if (charset.Name() == "utf-16be") return kUtf16BeByteOrderMark;
    return kUtf8ByteOrderMark;
}

std::optional<std::vector<std::string>> HeaderFields(std::string_view firstLine, RecipientListFormat format) {
    try {
        Records records = ParseRecords(firstLine, format);
        if (records.rows.empty()) return std::nullopt;
        return std::move(records.rows.front());
    } catch (const RecipientListError&) {
        return std::nullopt;
    }
}

bool NamesAddressColumn(const std::optional<std::vector<std::string>>& fields) {
    return fields && std::any_of(fields->begin(), fields->end(),
                                 [](const std::string& field) { return IsAddressHeader(field); });
}

// The header split as CSV and at tabs: the split that finds an address column wins, CSV
// first; without one, a line with a tab is tab-separated.
RecipientListFormat TableFormatOf(std::string_view firstLine) {
    if (NamesAddressColumn(HeaderFields(firstLine, RecipientListFormat::Csv)))
        return RecipientListFormat::Csv;
    if (Contains(firstLine, "\t")) return RecipientListFormat::TabSeparated;
    return RecipientListFormat::Csv;
}

std::string LineEndOf(std::string_view bytes) {
    size_t at = bytes.find_first_of("\r\n");
    if (at == std::string_view::npos) return "\r\n";
    if (bytes[at] == '\n') return "\n";
    return at + 1 < bytes.size() && bytes[at + 1] == '\n' ? "\r\n" : "\r";
}

bool QuotesEveryField(std::string_view firstLine) {
    return firstLine.size() >= 2 && firstLine.front() == '"' && firstLine.back() == '"';
}

// Refuses a text that the charset cannot store, naming its cell.
void CheckStorable(const std::string& utf8, const Charset& charset, size_t row, const std::string& column) {
    if (charset != Charset::Windows1252 || ToUtf8(FromUtf8(utf8, charset, false), charset) == utf8) return;
    throw RecipientListError((row == 0 ? std::string("The header") : "Row " + std::to_string(row)) +
                             ", column \"" + column + "\": \"" + utf8 + "\" has characters that " +
                             charset.Name() + " cannot store. Save the list as UTF-8 instead.");
}

void AppendField(std::string& out, const std::string& bytes, const TableLayout& layout) {
    char delimiter = layout.format == RecipientListFormat::TabSeparated ? '\t' : ',';
    bool needsQuotes = layout.quoteEveryField ||
                       bytes.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos;
    if (!needsQuotes) {
        out += bytes;
        return;
    }
    std::string quoted(csv_write2(nullptr, 0, bytes.data(), bytes.size(), CSV_QUOTE), '\0');
    csv_write2(quoted.data(), quoted.size(), bytes.data(), bytes.size(), CSV_QUOTE);
    out += quoted;
}

void AppendRecord(std::string& out, const std::vector<std::string>& fields, const RecipientTable& table,
                  size_t row) {
    // A record of one empty field would be an empty line, which readers skip.
    if (fields.size() == 1 && fields.front().empty()) {
        out += "\"\"";
        return;
    }
    for (size_t column = 0; column < fields.size(); ++column) {
        if (column > 0) out += table.layout.format == RecipientListFormat::TabSeparated ? '\t' : ',';
        const std::string& name = column < table.header.size() ? table.header[column] : std::string();
        CheckStorable(fields[column], table.layout.charset, row, name);
        AppendField(out, fields[column], table.layout);
    }
}

}  // namespace

const std::string& RecipientTable::Cell(size_t row, size_t column) const {
    static const std::string kEmpty;
    const std::vector<std::string>& fields = rows.at(row);
    return column < fields.size() ? fields[column] : kEmpty;
}

std::string RecipientTable::Address(size_t row) const {
    const std::string& cell = Cell(row, addressColumn);
    return cell.substr(0, cell.find(kJoinedAddresses));
}

bool IsAddressHeader(std::string_view header) {
    static constexpr std::array<std::string_view, 7> kNames = {
        "email", "e-mail", "mail", "to", "primary email", "e-mail 1 - value", "e-mail address"};
    std::string_view name = TrimBlanks(header);
    for (std::string_view known : kNames)
        if (EqualsIgnoringCase(name, known)) return true;
    return false;
}

RecipientListFormat DetectRecipientListFormat(std::string_view bytes) {
    if (IsVCard(bytes)) return RecipientListFormat::VCard;
    DecodedList list = Decode(bytes);
    std::string_view firstLine = FirstLine(list.text);
    RecipientListFormat format = TableFormatOf(firstLine);
    auto fields = HeaderFields(firstLine, format);
    if (!fields) return RecipientListFormat::AddressLines;
    if (NamesAddressColumn(fields)) return format;
    bool anyAddress = std::any_of(fields->begin(), fields->end(),
                                  [](const std::string& field) { return Contains(field, "@"); });
    return fields->size() > 1 && !anyAddress ? format : RecipientListFormat::AddressLines;
}

RecipientTable ReadRecipientTable(std::string_view bytes) {
    if (IsVCard(bytes)) return ReadVCardTable(bytes);
    RecipientTable table;
    TableLayout& layout = table.layout;
    DecodedList list = Decode(bytes);
    layout.byteOrderMark = list.byteOrderMark;
    layout.charset = list.charset;
    std::string_view text = list.text;
    std::string_view firstLine = FirstLine(text);
    layout.format = TableFormatOf(firstLine);
    layout.lineEnd = LineEndOf(text);
    layout.quoteEveryField = QuotesEveryField(firstLine);
    layout.finalLineEnd = text.ends_with('\n') || text.ends_with('\r');

    Records records = ParseRecords(text, layout.format);
    if (records.rows.empty()) throw RecipientListError("The recipient list is empty: it has no header row.");
    table.header = std::move(records.rows.front());
    table.rows.assign(std::make_move_iterator(records.rows.begin() + 1),
                      std::make_move_iterator(records.rows.end()));

    for (size_t column = 0; column < table.header.size(); ++column)
        if (IsAddressHeader(table.header[column])) {
            table.addressColumn = column;
            return table;
        }
    throw RecipientListError(
        "The recipient list has no address column. Name it in the first line with one of: Email, E-mail, "
        "Mail, To, Primary Email, E-mail 1 - Value, E-mail Address.");
}

std::string WriteRecipientTable(const RecipientTable& table) {
    if (table.layout.format == RecipientListFormat::VCard)
        throw RecipientListError(
            "A contact file (.vcf) is not saved from here: change the contacts in your address book and "
            "export them again.");
    std::string out;
    AppendRecord(out, table.header, table, 0);
    for (size_t row = 0; row < table.rows.size(); ++row) {
        out += table.layout.lineEnd;
        AppendRecord(out, table.rows[row], table, row + 1);
    }
    if (table.layout.finalLineEnd) out += table.layout.lineEnd;
    std::string bytes = table.layout.byteOrderMark ? std::string(ByteOrderMarkOf(table.layout.charset)) : "";
    return bytes + FromUtf8(out, table.layout.charset, false);
}

}  // namespace quillory
