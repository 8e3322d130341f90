/*
 * Splits decoded list text into records and finds the shape of a table. RecordParser moves a
 * cursor (at_, line_) through the text one record at a time, skipping blank lines first. In CSV a
 * stray or unclosed quote throws; in a tab-separated file a quote that does not close a field is
 * kept as text, and a quoted value over several lines is bounded and may be read again on one
 * line. SniffTable starts parsers at each early line with each separator, scores them by how many
 * following rows agree on the field count, and picks a header. IsAddressHeader and
 * LooksLikeAddress are the tests it and the table reader share.
 */
#include "engine/recipient_table_parser.h"

#include <algorithm>
#include <array>

#include "engine/charset.h"
#include "engine/recipient_list_text.h"
#include "engine/recipient_table.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

// A quoted value of a tab-separated file may run over this many lines and bytes at most:
// more is taken for a quote that does not end, read as an ordinary character.
constexpr std::size_t kQuotedLinesAtMost = 64;
// Both limits apply only to tab-separated files; past either one, the quote is read as text.
constexpr std::size_t kQuotedBytesAtMost = 64 * 1024;
// How many lines the header is looked for in, and how many rows below it are compared.
constexpr std::size_t kHeaderLinesAtMost = 100;
constexpr std::size_t kRowsCompared = 20;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// The width of the line end at `at` (CR LF, CR or LF); 0 when there is none.
std::size_t LineEndWidth(std::string_view text, std::size_t at) {
    // Returns 0 past the end or on any character that is not CR or LF.
    if (at >= text.size() || !IsLineEnd(text[at])) return 0;
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

[[noreturn]] void ThrowStrayQuote(std::size_t line) {
    throw RecipientListError("Line " + std::to_string(line) +
                             " of the recipient list has a quote inside a field that does not begin with "
                             "one, or text after a closing quote. A field with quotes must be written in "
                             "quotes, each quote doubled.");
}

// Blanks: space, tab, no-break space and the ideographic space.
std::string CollapseBlanks(std::string_view utf8) {
    // Each run of blanks becomes one space, and blanks at either end are dropped: " E-mail
    // Address " gives "E-mail Address".
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t width = utf8[i] == ' ' || utf8[i] == '\t' ? 1
                            : utf8.substr(i).starts_with("\xC2\xA0")     ? 2
                            : utf8.substr(i).starts_with("\xE3\x80\x80") ? 3
                                                                         : 0;
        if (width > 0) {
            blank = true;
            i += width;
            continue;
        }
        // A space is written only before a following character, so no leading or trailing blank
        // survives.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        // Other bytes, including the parts of multi-byte UTF-8 letters, are copied one by one.
        out += utf8[i++];
    }
    return out;
}

// Only space and tab are trimmed, not the wider blanks CollapseBlanks knows.
std::string_view TrimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// How many of the records after the header have as many fields as it has.
std::size_t RowsAgreeing(RecordParser& parser, std::size_t headerFields) {
    // Advances the caller's parser over at most kRowsCompared records; a parse error stops the
    // count but keeps what was counted.
    std::size_t agreeing = 0;
    ParsedRecord record;
    try {
        for (std::size_t row = 0; row < kRowsCompared && parser.Next(record, headerFields); ++row)
            agreeing += record.fields.size() == headerFields;
    } catch (const RecipientListError&) {
    }
    return agreeing;
}

// The separators tried, in the order that wins a tie.
constexpr std::array<char, 3> kDelimiters = {',', ';', '\t'};

}  // namespace

RecordParser::RecordParser(std::string_view text, char delimiter, std::size_t at, std::size_t line)
    : text_(text), delimiter_(delimiter), tabs_(delimiter == '\t'), at_(at), line_(line) {}

bool RecordParser::Next(ParsedRecord& record, std::size_t expectedFields) {
    // The cursor is saved so the record can be read again from its start.
    std::size_t at = at_, line = line_;
    if (!ParseRecord(record, true)) return false;
    // A tab-separated record whose quotes crossed lines but whose field count differs from the
    // header's is read again with multi-line quotes off, so its quote becomes text. An
    // expectedFields of 0 turns this off.
    if (tabs_ && !record.linesInsideQuotes.empty() && expectedFields > 0 &&
        record.fields.size() != expectedFields) {
        at_ = at;
        line_ = line;
        ParseRecord(record, false);
    }
    return true;
}

bool RecordParser::ParseRecord(ParsedRecord& record, bool multiLineQuotes) {
    record = ParsedRecord{};
    // Set before blank lines are skipped, so the record's raw text includes them.
    record.rawBegin = at_;
    while (std::size_t width = LineEndWidth(text_, at_)) {
        at_ += width;
        ++line_;
    }
    // Nothing but line ends remain: no more records.
    if (at_ >= text_.size()) return false;
    record.begin = at_;
    record.firstLine = line_;
    bool anyFilled = false, anyEmpty = false, filledQuoted = true, emptyQuoted = true;
    for (;;) {
        std::string field;
        bool quoted = false;
        if (at_ < text_.size() && text_[at_] == '"') {
            // Looks for the closing quote; a doubled quote is one quote of the value.
            std::size_t j = at_ + 1, line = line_, fieldLine = line_;
            std::vector<std::size_t> inside;
            bool closed = false;
            while (j < text_.size()) {
                char c = text_[j];
                if (c == '"') {
                    if (j + 1 < text_.size() && text_[j + 1] == '"') {
                        field += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                if (std::size_t width = LineEndWidth(text_, j)) {
                    // Breaking here leaves `closed` false, so in a tab-separated file the value
                    // falls to the unquoted path.
                    if (tabs_ && (inside.size() >= kQuotedLinesAtMost || j - at_ > kQuotedBytesAtMost)) break;
                    field.append(text_.substr(j, width));
                    j += width;
                    inside.push_back(++line);
                    continue;
                }
                field += c;
                ++j;
            }
            // A closing quote ends the field only if a separator, a line end or the end of the
            // text follows it.
            bool endsField = closed && (j >= text_.size() || text_[j] == delimiter_ || IsLineEnd(text_[j]));
            if (!tabs_) {
                if (!closed)
                    throw RecipientListError("The quoted field that begins on line " + std::to_string(fieldLine) +
                                             " of the recipient list never ends: its closing quote is missing.");
                if (!endsField) ThrowStrayQuote(line);
            }
            // A value that crossed lines is taken only when multi-line quotes are on; otherwise
            // the field is read again unquoted from the opening quote.
            if (endsField && (inside.empty() || multiLineQuotes)) {
                quoted = true;
                at_ = j;
                line_ = line;
                record.linesInsideQuotes.insert(record.linesInsideQuotes.end(), inside.begin(), inside.end());
            } else {
                field.clear();  // a quote of a tab-separated file that is part of the value
            }
        }
        if (!quoted) {
            std::size_t end = at_;
            while (end < text_.size() && text_[end] != delimiter_ && !IsLineEnd(text_[end])) ++end;
            std::string_view value = text_.substr(at_, end - at_);
            // In CSV a quote inside an unquoted field is an error; in a tab-separated file it is
            // text.
            if (!tabs_ && Contains(value, "\"")) ThrowStrayQuote(line_);
            field.assign(value);
            at_ = end;
        }
        // Only an unquoted empty field clears emptyQuoted; a quoted empty field "" keeps it.
        if (field.empty() && !quoted) {
            anyEmpty = true;
            emptyQuoted = false;
        } else if (field.empty()) {
            anyEmpty = true;
        } else {
            anyFilled = true;
            filledQuoted = filledQuoted && quoted;
        }
        record.fields.push_back(std::move(field));
        // A trailing separator leads to one more, empty, field.
        if (at_ < text_.size() && text_[at_] == delimiter_) {
            ++at_;
            continue;
        }
        break;
    }
    record.lastLine = line_;
    // One line end belongs to this record; blank lines after it go to the next record's raw text.
    if (std::size_t width = LineEndWidth(text_, at_)) {
        at_ += width;
        ++line_;
    }
    record.end = at_;
    record.everyFilledFieldQuoted = anyFilled && filledQuoted;
    // With no empty fields, empty ones follow the filled ones. Example: "\"a\",\"b\"" gives true
    // for both.
    record.everyEmptyFieldQuoted = anyEmpty ? emptyQuoted : record.everyFilledFieldQuoted;
    return true;
}

bool IsAddressHeader(std::string_view header) {
    static constexpr std::string_view kNames[] = {
        // English: mail programs, address books, LinkedIn, mailing-list services
        "email", "e-mail", "mail", "to", "primary email", "primary e-mail", "e-mail 1 - value",
        "email 1 - value", "e-mail address", "email address", "email addresses", "e-mail addresses",
        "email 1", "e-mail 1", "email home", "email work", "home email", "work email", "personal email",
        "business email", "contact email", "email (home)", "email (work)", "emailaddress", "email_address",
        // German
        "e-mail-adresse", "e-mail adresse", "email-adresse", "emailadresse", "primäre e-mail-adresse",
        "e-mail 1 - wert", "e-mail (privat)", "e-mail (geschäftlich)", "e-mail privat", "e-mail geschäftlich",
        // French
        "adresse e-mail", "adresse email", "adresse mail", "adresse électronique",
        "adresse électronique principale", "adresse de messagerie", "courriel", "adresse courriel",
        "e-mail 1 - valeur", "mél",
        // Spanish
        "correo electrónico", "correo", "correo-e", "correo electrónico principal",
        "dirección de correo electrónico", "dirección de correo", "e-mail 1 - valor", "email principal",
        // Dutch
        "e-mailadres", "e-mail adres", "emailadres", "primair e-mailadres", "e-mail 1 - waarde",
        // Italian
        "indirizzo e-mail", "indirizzo email", "indirizzo di posta elettronica", "posta elettronica",
        "email principale", "e-mail 1 - valore",
        // Japanese
        "電子メール アドレス", "電子メールアドレス", "電子メール", "メールアドレス", "メール", "メール 1 - 値",
        "e-mail 1 - 値", "優先メール"};
    // An exact match after FoldLetterCase and CollapseBlanks, so case and extra blanks do not
    // matter.
    std::string key = CollapseBlanks(FoldLetterCase(header));
    return std::find(std::begin(kNames), std::end(kNames), key) != std::end(kNames);
}

bool LooksLikeAddress(std::string_view cell) {
    std::string_view address = TrimBlanks(cell);
    std::size_t open = address.rfind('<');
    if (address.ends_with('>') && open != std::string_view::npos)
        address = address.substr(open + 1, address.size() - open - 2);
    std::size_t at = address.rfind('@');
    // The last '@' must have text on both sides, and no blank, angle bracket, comma or semicolon
    // may appear anywhere.
    return at != std::string_view::npos && at > 0 && at + 1 < address.size() &&
           address.find_first_of(" \t\r\n<>,;") == std::string_view::npos;
}

std::optional<TableShape> SniffTable(std::string_view text) {
    std::size_t begin = 0;
    // The first pass looks for a titled header on each of the first kHeaderLinesAtMost lines.
    for (std::size_t line = 1; line <= kHeaderLinesAtMost && begin < text.size(); ++line) {
        std::size_t end = begin;
        while (end < text.size() && !IsLineEnd(text[end])) ++end;
        std::string_view lineText = text.substr(begin, end - begin);
        std::optional<TableShape> best;
        std::size_t bestAgreeing = 0, bestFields = 0;
        for (char delimiter : kDelimiters) {
            RecordParser parser(text, delimiter, begin, line);
            ParsedRecord header;
            try {
                // An empty line stops trying separators for that line, and the scan moves to the
                // next line.
                if (lineText.empty() || !parser.Next(header)) break;
            } catch (const RecipientListError&) {
                continue;
            }
            // A header must fit on one line and hold at least one known address title.
            if (header.lastLine != header.firstLine ||
                std::none_of(header.fields.begin(), header.fields.end(), IsAddressHeader))
                continue;
            std::size_t agreeing = RowsAgreeing(parser, header.fields.size());
            // More agreeing rows win; with equal agreement more fields win; a full tie keeps the
            // separator earlier in kDelimiters.
            if (best && (agreeing < bestAgreeing || (agreeing == bestAgreeing && header.fields.size() <= bestFields)))
                continue;
            best = TableShape{delimiter, begin, line, true};
            bestAgreeing = agreeing;
            bestFields = header.fields.size();
        }
        if (best) return best;
        // A line that is an address: this is a list of addresses, and no line below it a
        // header after a preamble.
        if (LooksLikeAddress(lineText)) break;
        begin = end + LineEndWidth(text, end);
    }

    // A first line of several titles of which none is an address: a table whose address
    // column has a title not among the known ones.
    std::optional<TableShape> best;
    std::size_t bestAgreeing = 0, bestFields = 0;
    for (char delimiter : kDelimiters) {
        RecordParser parser(text, delimiter);
        ParsedRecord header;
        try {
            // Only a header on the text's very first line qualifies; blank lines before it (begin
            // != 0) end the search.
            if (!parser.Next(header) || header.begin != 0) break;
        } catch (const RecipientListError&) {
            continue;
        }
        // Two or more fields on one line with no '@' in any of them, so a single address or one
        // address per line is not taken for a header.
        if (header.fields.size() < 2 || header.lastLine != header.firstLine ||
            std::any_of(header.fields.begin(), header.fields.end(),
                        [](const std::string& field) { return Contains(field, "@"); }))
            continue;
        std::size_t agreeing = RowsAgreeing(parser, header.fields.size());
        if (best && (agreeing < bestAgreeing || (agreeing == bestAgreeing && header.fields.size() <= bestFields)))
            continue;
        // false: the header was accepted without a known address title.
        best = TableShape{delimiter, 0, 1, false};
        bestAgreeing = agreeing;
        bestFields = header.fields.size();
    }
    return best;
}

}  // namespace quillory
