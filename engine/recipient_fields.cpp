/*
 * Connects a recipient list to a template's entry boxes and fills each recipient's letter.
 * ReadRecipientListContents either takes plain address lines or reads a table. For a table, it
 * matches columns to boxes with MatchColumns and turns each row into a Recipient carrying its box
 * values and column cells. MatchColumns first matches columns by box number, caption or companion
 * key. GuessBoxes then assigns the remaining columns by field kind, and a person's BoxChoices can
 * override both. When letters are built, RecipientLetterSources wraps the window's boxes to put in
 * each row's values. FillSubject and FillColumnFields resolve comment directives from the same
 * column cells.
 */
#include "engine/recipient_fields.h"

#include <algorithm>
#include <set>

#include "engine/assemble.h"
#include "engine/column_synonyms.h"
#include "engine/entry_layout.h"
#include "engine/recipient_list.h"
#include "engine/template_reader.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

// The entry tag that a label number in decimal names, if it names a box.
std::optional<int> EntryTagOfLabel(std::string_view label) {
    int number = 0;
    // The qualified name is needed because this string overload hides the namespace's int
    // overload. The tag counts only when PageOfEntryTag finds a page for it.
    if (!ParseDecimal(label, number) || !PageOfEntryTag(quillory::EntryTagOfLabel(number))) return std::nullopt;
    return quillory::EntryTagOfLabel(number);
}

// Every comparison of headers, captions, companion keys and cells goes through this key. An empty
// key is treated as having nothing to match.
std::string MatchKey(std::string_view utf8) {
    return FieldNameKey(utf8);
}

std::optional<int> BoxOfHeader(const std::string& key, const std::vector<EntryCaption>& captions,
                               const SubstitutionList& substitutions, const Charset& companionCharset) {
    int tag = 0;
    // Sources are tried in order. First the header as a decimal tag that names a box, so a header
    // "1102" fills box 1102 if it lies on a page. Next the first non-hidden caption with the same
    // key. Last the companion file's lines.
    if (ParseDecimal(key, tag) && PageOfEntryTag(tag)) return tag;
    for (const EntryCaption& box : captions)
        if (!Contains(box.caption, "HIDE") && MatchKey(box.caption) == key) return box.tag;
    for (size_t line = 0; line < substitutions.LineCount(); ++line) {
        std::string_view text = substitutions.Line(line);
        if (!SubstitutionList::HasKey(text)) continue;
        if (MatchKey(ToUtf8(SubstitutionList::KeyOf(text), companionCharset)) != key) continue;
        // The first line with the key is the one lookups take.
        return EntryTagOfLabel(SubstitutionList::ValueOf(text));
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The field names of the companion file that name each box (Street=102 names 1102).
std::map<int, std::vector<std::string>> FieldNamesOfBoxes(const SubstitutionList& substitutions,
                                                          const Charset& companionCharset) {
    std::map<int, std::vector<std::string>> names;
    for (size_t line = 0; line < substitutions.LineCount(); ++line) {
        std::string_view text = substitutions.Line(line);
        if (!SubstitutionList::HasKey(text)) continue;
        // Lines whose value is not a box label are left out, and several names may point to one
        // box.
        if (std::optional<int> tag = EntryTagOfLabel(SubstitutionList::ValueOf(text)))
            names[*tag].push_back(ToUtf8(SubstitutionList::KeyOf(text), companionCharset));
    }
    return names;
}

// Fills the shown boxes of the recipient that no column names with the columns whose
// names are known names of the same field.
void GuessBoxes(const RecipientTable& table, const std::vector<EntryCaption>& captions,
                const SubstitutionList& substitutions, const Charset& companionCharset,
                std::vector<bool>& taken, ColumnMatch& match) {
    std::vector<ColumnKind> kinds(table.header.size());
    for (size_t column = 0; column < table.header.size(); ++column) {
        // Columns already taken, the address column, and columns whose cells all give empty keys
        // are not classified, so they cannot be guessed.
        if (taken[column] || column == table.addressColumn) continue;
        bool anyValue = false;
        for (size_t row = 0; row < table.rows.size() && !anyValue; ++row)
            anyValue = !MatchKey(table.Cell(row, column)).empty();
        if (anyValue) kinds[column] = KindOfColumn(table.header[column]);
    }
    // The free column of a kind, home before business before other, first in the list.
    auto best = [&](FieldKind kind) -> std::optional<size_t> {
        std::optional<size_t> found;
        for (size_t column = 0; column < kinds.size(); ++column)
            if (!taken[column] && kinds[column].kind == kind && (!found || kinds[column].rank < kinds[*found].rank))
                found = column;
        return found;
    };
    const std::map<int, std::vector<std::string>> fieldNames = FieldNamesOfBoxes(substitutions, companionCharset);
    // Boxes are handled in caption order, so an earlier box gets the first pick of columns.
    for (const EntryCaption& box : captions) {
        // Boxes that are hidden or have an empty caption key are skipped, as are boxes already
        // filled by a named column.
        if (!IsShownBox(box) || match.columnsOfBox.contains(box.tag)) continue;
        auto named = fieldNames.find(box.tag);
        const std::vector<std::string> noNames;
        const std::vector<std::string>& names = named == fieldNames.end() ? noNames : named->second;
        // A box judged to be the sender's is never filled from the list.
        if (IsSendersBox(box.caption, names)) continue;
        std::vector<FieldKind> wanted = KindsOfBoxName(box.caption);
        // The caption decides the kinds. Only when it yields none are the companion file's names
        // for the box tried, in order, until one yields some.
        for (size_t i = 0; i < names.size() && wanted.empty(); ++i) wanted = KindsOfBoxName(names[i]);
        std::vector<size_t> columns;
        for (FieldKind kind : wanted) {
            if (kind == FieldKind::FullName) {
                // A first and a last name together before a column with the whole name.
                std::optional<size_t> first = best(FieldKind::FirstName);
                std::optional<size_t> last = best(FieldKind::LastName);
                std::optional<size_t> whole = best(FieldKind::FullName);
                if (first && last) columns.insert(columns.end(), {*first, *last});
                else if (whole) columns.push_back(*whole);
                else if (first || last) columns.push_back(first ? *first : *last);
            } else if (std::optional<size_t> column = best(kind)) {
                columns.push_back(*column);
            }
            // Columns are marked taken after each kind, so a later kind, for this box or another,
            // cannot reuse them.
            for (size_t column : columns) taken[column] = true;
        }
        if (columns.empty()) continue;
        match.columnsOfBox[box.tag] = std::move(columns);
        // A guessed box is recorded so that ColumnsNeedDecision asks the person to confirm it.
        match.guessed.insert(box.tag);
    }
}

// The column with the title, by FieldNameKey; the first of several.
std::optional<size_t> ColumnTitled(const RecipientTable& table, const std::string& title) {
    const std::string key = MatchKey(title);
    for (size_t column = 0; column < table.header.size(); ++column)
        if (!key.empty() && MatchKey(table.header[column]) == key) return column;
    return std::nullopt;
}

// The letters a template's charset lacks stand in its boxes' texts as "&#NNNN;"; a subject
// is UTF-8 and shows them as letters.
std::string WithoutCharacterReferences(std::string_view text) {
    std::string out;
    size_t done = 0;
    // Only decimal references from 0xA0 to 0x10FFFF, excluding surrogates, with at most seven
    // digits before the ';' are decoded. For example, "&#233;" becomes the bytes C3 A9. Any other
    // "&#" is left as it stands and the search resumes two characters later.
    for (size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        size_t end = text.find(';', at);
        int code = 0;
        if (end == std::string_view::npos || end - at > 9 || !ParseDecimal(text.substr(at + 2, end - at - 2), code) ||
            code < 0xA0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            continue;
        out.append(text.substr(done, at - done));
        const auto c = static_cast<unsigned>(code);
        if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (c & 0x3F));
        done = end + 1;
        // Setting the position to end - 1 makes the next search start at end + 1, just past the
        // ';'.
        at = end - 1;
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace

bool IsShownBox(const EntryCaption& box) {
    return !MatchKey(box.caption).empty() && !Contains(box.caption, "HIDE");
}

ColumnMatch MatchColumns(const RecipientTable& table, const std::vector<EntryCaption>& captions,
                         const SubstitutionList& substitutions, const Charset& companionCharset,
                         const BoxChoices* chosen) {
    ColumnMatch match;
    const size_t count = table.header.size();
    std::vector<bool> taken(count, false);
    std::map<int, std::string> columnOfTag;
    for (size_t column = 0; column < count; ++column) {
        const std::string& header = table.header[column];
        std::string key = MatchKey(header);
        // The address column and headers with an empty key take part in no match.
        if (column == table.addressColumn || key.empty()) continue;
        if (MessageColumnOf(header) != MessageColumn::None) {
            taken[column] = true;  // it says how the message goes: no box's, and no guess's
            continue;
        }
        std::optional<int> tag = BoxOfHeader(key, captions, substitutions, companionCharset);
        if (!tag) continue;
        taken[column] = true;
        // The first column naming a box fills it. A later one is reported in sameBox and stays
        // taken, so it is neither guessed nor listed as unmatched.
        if (auto [first, isNew] = columnOfTag.emplace(*tag, header); !isNew) {
            match.sameBox.push_back("The column \"" + header +
                                    "\" fills the same entry box as the column \"" + first->second +
                                    "\", which is used instead.");
        } else {
            match.columnsOfBox[*tag] = {column};
        }
    }
    // Guessing runs only after every named match, so names always win over guesses.
    GuessBoxes(table, captions, substitutions, companionCharset, taken, match);
    // The person's choices replace the automatic matches only for the boxes they list. Titles that
    // no column carries any longer are dropped, and a listed box left with no column is unmatched.
    // ChoicesOf lists every shown box, so an empty choice is kept as "no column".
    if (chosen) {
        match.chosenByPerson = true;
        match.sameBox.clear();
        for (const auto& [tag, titles] : *chosen) {
            std::vector<size_t> columns;
            for (const std::string& title : titles)
                if (std::optional<size_t> column = ColumnTitled(table, title)) columns.push_back(*column);
            match.guessed.erase(tag);
            if (columns.empty()) match.columnsOfBox.erase(tag);
            else match.columnsOfBox[tag] = std::move(columns);
        }
        // With taken cleared, every column that the choices left without a box is listed as
        // unmatched. This includes columns that automatic matching had taken, but never message
        // columns.
        taken.assign(count, false);
    }
    match.entryTagOfColumn.assign(count, std::nullopt);
    // The map runs in tag order, so a column chosen for several boxes records the lowest tag.
    for (const auto& [tag, columns] : match.columnsOfBox)
        for (size_t column : columns)
            if (!match.entryTagOfColumn[column]) match.entryTagOfColumn[column] = tag;
    for (size_t column = 0; column < count; ++column)
        if (column != table.addressColumn && !MatchKey(table.header[column]).empty() &&
            !match.entryTagOfColumn[column] && !taken[column] &&
            MessageColumnOf(table.header[column]) == MessageColumn::None)
            match.unmatched.push_back(table.header[column]);
    return match;
}

// Every shown box gets an entry, empty when no column fills it. An unfilled box is thus saved as
// an explicit choice.
BoxChoices ChoicesOf(const ColumnMatch& match, const RecipientTable& table,
                     const std::vector<EntryCaption>& captions) {
    BoxChoices choices;
    for (const EntryCaption& box : captions) {
        if (!IsShownBox(box)) continue;
        std::vector<std::string>& titles = choices[box.tag];
        auto filled = match.columnsOfBox.find(box.tag);
        if (filled == match.columnsOfBox.end()) continue;
        for (size_t column : filled->second) titles.push_back(table.header[column]);
    }
    return choices;
}

bool ColumnsNeedDecision(const ColumnMatch& match) {
    return !match.chosenByPerson && (!match.guessed.empty() || !match.unmatched.empty());
}

std::vector<std::string> ColumnFindings(const ColumnMatch& match) {
    std::vector<std::string> findings;
    // This warning appears only when nothing is matched and either the person chose, or there are
    // unmatched columns. A list whose headers all have empty keys gets no findings.
    if (match.columnsOfBox.empty() && (match.chosenByPerson || !match.unmatched.empty())) {
        findings.push_back(
            "No column of the list fills an entry box of this template, so every recipient would get the "
            "boxes' own texts. Match fields... on the Email page chooses the column for each box.");
        return findings;
    }
    // After the person's choice, only the warning above is reported, never guesses or duplicates.
    if (match.chosenByPerson) return findings;
    std::vector<std::string> quoted;
    for (const std::string& header : match.unmatched) quoted.push_back("\"" + header + "\"");
    if (quoted.size() == 1)
        findings.push_back("The column " + quoted.front() + " fills no entry box of this template.");
    else if (!quoted.empty())
        findings.push_back(std::to_string(quoted.size()) +
                           " columns fill no entry box of this template: " + JoinNames(quoted) + ".");
    findings.insert(findings.end(), match.sameBox.begin(), match.sameBox.end());
    return findings;
}

std::string JoinNames(const std::vector<std::string>& names, size_t atMost) {
    std::string out;
    size_t shown = std::min(names.size(), atMost);
    for (size_t i = 0; i < shown; ++i) {
        // Names are joined with commas and " and " before the last. Capped at 2 of three names,
        // "a", "b", "c" gives "a, b and 1 more". With all three shown it gives "a, b and c".
        if (i > 0) out += i + 1 == shown && shown == names.size() ? " and " : ", ";
        out += names[i];
    }
    if (shown < names.size()) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

std::string JoinedValue(const RecipientTable& table, size_t row, const std::vector<size_t>& columns) {
    // A single column's cell is returned as it is, even when blank. Several columns join their
    // non-blank cells with one space, so "Ann", "", "Lee" gives "Ann Lee".
    if (columns.size() == 1) return table.Cell(row, columns.front());
    std::string joined;
    for (size_t column : columns) {
        const std::string& cell = table.Cell(row, column);
        if (MatchKey(cell).empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += cell;
    }
    return joined;
}

std::map<int, std::string> RecipientValues(const RecipientTable& table, size_t row,
                                           const ColumnMatch& match) {
    std::map<int, std::string> values;
    // Every matched box gets a value, even an empty one, and that value replaces the box's own
    // text.
    for (const auto& [tag, columns] : match.columnsOfBox) values[tag] = JoinedValue(table, row, columns);
    return values;
}

ColumnValues ColumnValues::Of(const std::vector<std::pair<std::string, std::string>>& titlesAndCells) {
    auto keys = std::make_shared<std::vector<std::string>>();
    std::vector<std::string> cells;
    for (const auto& [title, cell] : titlesAndCells) {
        keys->push_back(MatchKey(title));
        cells.push_back(cell);
    }
    return ColumnValues(std::move(keys), std::move(cells));
}

const std::string* ColumnValues::Find(std::string_view title) const {
    if (!keys_) return nullptr;
    const std::string key = MatchKey(title);
    // Only the shorter of the keys and cells is searched, so a short row has no value for its
    // missing columns.
    for (size_t column = 0; column < keys_->size() && column < cells_.size(); ++column)
        if (!key.empty() && (*keys_)[column] == key) return &cells_[column];
    return nullptr;
}

std::vector<Recipient> TableRecipients(const RecipientTable& table, const ColumnMatch& match) {
    // All recipients share one key list, and each recipient holds its own cells.
    auto keys = std::make_shared<std::vector<std::string>>();
    for (const std::string& header : table.header) keys->push_back(MatchKey(header));
    // The first column of each kind that says how the message goes; not the address column.
    std::map<MessageColumn, size_t> messageColumns;
    for (size_t column = 0; column < table.header.size(); ++column)
        if (MessageColumn kind = MessageColumnOf(table.header[column]);
            kind != MessageColumn::None && column != table.addressColumn)
            messageColumns.emplace(kind, column);
    std::vector<Recipient> recipients;
    recipients.reserve(table.rows.size());
    for (size_t row = 0; row < table.rows.size(); ++row) {
        // Cells past the header count are dropped. Shorter rows stay short.
        std::vector<std::string> cells(table.rows[row].begin(),
                                       table.rows[row].begin() +
                                           static_cast<std::ptrdiff_t>(std::min(table.rows[row].size(), keys->size())));
        Recipient& recipient = recipients.emplace_back(Recipient{table.Address(row), RecipientValues(table, row, match),
                                                                 "row " + std::to_string(row + 1),
                                                                 ColumnValues(keys, std::move(cells))});
        for (const auto& [kind, column] : messageColumns) {
            // A kind other than Cc or Bcc fills the attachments.
            std::string& cell = kind == MessageColumn::Cc    ? recipient.cc
                                : kind == MessageColumn::Bcc ? recipient.bcc
                                                             : recipient.attachments;
            cell = table.Cell(row, column);
        }
    }
    return recipients;
}

std::vector<Recipient> LineRecipients(const std::vector<std::string>& lines) {
    std::vector<Recipient> recipients;
    recipients.reserve(lines.size());
    for (size_t line = 0; line < lines.size(); ++line)
        recipients.push_back({lines[line], {}, "line " + std::to_string(line + 1)});
    return recipients;
}

std::string FillColumnFields(std::string_view text, const ColumnValues& columns) {
    std::string out;
    size_t done = 0;
    for (size_t open = text.find("<!--"); open != std::string_view::npos; open = text.find("<!--", done)) {
        size_t close = text.find("-->", open + 4);
        // Text after an unclosed "<!--" is copied as it is.
        if (close == std::string_view::npos) break;
        // The comment that the close ends is the last "<!--" before it. In "<!-- a <!--City-->",
        // only "<!--City-->" is replaced, and "<!-- a " is copied as text. A comment with no
        // matching column is copied unchanged.
        open = text.rfind("<!--", close - 1);  // the comment that the close ends
        const std::string* value = columns.Find(text.substr(open + 4, close - open - 4));
        out.append(text.substr(done, open - done));
        if (!value) out.append(text.substr(open, close + 3 - open));
        else out += *value;
        done = close + 3;
    }
    out.append(text.substr(done));
    return out;
}

RecipientListContents ReadRecipientListContents(std::string_view bytes,
                                                const std::vector<EntryCaption>& captions,
                                                const SubstitutionList& substitutions,
                                                const Charset& companionCharset,
                                                const BoxChoices* chosen) {
    RecipientListContents contents;
    if (DetectRecipientListFormat(bytes) == RecipientListFormat::AddressLines) {
        contents.recipients = LineRecipients(ReadRecipientList(DecodeRecipientList(bytes).text));
        return contents;
    }
    contents.table = ReadRecipientTable(bytes);
    contents.columns = MatchColumns(*contents.table, captions, substitutions, companionCharset, chosen);
    contents.recipients = TableRecipients(*contents.table, contents.columns);
    return contents;
}

RecipientLetterSources::RecipientLetterSources(const LetterSources& boxes, std::map<int, std::string> values,
                                               Charset templateCharset, ColumnValues columns)
    : boxes_(boxes), values_(std::move(values)), charset_(std::move(templateCharset)), columns_(std::move(columns)) {}

std::optional<std::string> RecipientLetterSources::EntryText(int page, int entryTag) const {
    std::optional<std::string> box = boxes_.EntryText(page, entryTag);
    // A box that does not exist stays absent, whatever values the row has.
    if (!box) return box;
    auto value = values_.find(entryTag);
    // A matched box takes the row's value, converted from UTF-8 into the template's charset.
    if (value != values_.end()) return FromUtf8(value->second, charset_, true);
    // A box with no match keeps its text unless column cells exist and the text holds a comment.
    // In that case its directives are filled on the UTF-8 form and the result is converted back.
    if (columns_.empty() || !Contains(*box, "<!--")) return box;
    return FromUtf8(FillColumnFields(ToUtf8(*box, charset_), columns_), charset_, true);
}

std::string FillSubject(std::string_view subject, const SubstitutionList& substitutions,
                        const LetterSources& sources, const Charset& templateCharset,
                        const ColumnValues* columns) {
    PictureMaxima maxima;
    AssemblyContext context{substitutions, sources, false, maxima};
    std::string out;
    ScanTemplate(
        subject, [&](std::string_view run) { out.append(run); },
        [&](std::string_view tag, bool complete) {
            if (!complete || !Contains(tag, "<!--")) {
                out.append(tag);
                return;
            }
            // A Letter Body directive is dropped from the subject.
            if (Contains(tag, "<!-- Letter Body")) return;
            if (columns && !Contains(tag, "<!-- Date")) {
                const std::string name = DirectiveName(tag);
                const std::string* value = columns->Find(name);
                // A column fills a non-date directive only when the companion file has no value
                // for its name, so the companion's value wins.
                if (value && substitutions.Lookup(name).empty()) {
                    out += *value;
                    return;
                }
            }
            std::string field(tag);
            ResolveDirective(field, context);
            // The date text is used as it is. Every other resolved field is turned into UTF-8 and
            // has its character references decoded, because the subject is UTF-8.
            out += Contains(tag, "<!-- Date") ? field : WithoutCharacterReferences(ToUtf8(field, templateCharset));
        });
    return out;
}

std::vector<TemplateField> FieldsOfTemplate(std::string_view workingTemplate,
                                            const SubstitutionList& substitutions) {
    std::vector<TemplateField> fields;
    std::set<int> seen;
    ScanTemplate(
        workingTemplate, [](std::string_view) {},
        [&](std::string_view tag, bool complete) {
            // Incomplete tags, non-comments, Date and Letter Body directives are skipped.
            if (!complete || !Contains(tag, "<!--") || Contains(tag, "<!-- Date") ||
                Contains(tag, "<!-- Letter Body"))
                return;
            std::string name = DirectiveName(tag);
            std::optional<int> entryTag = EntryTagOfLabel(substitutions.Lookup(name));
            // Only names whose companion value is a box label are listed, once per box, in
            // template order. The first name seen for a box wins.
            if (entryTag && seen.insert(*entryTag).second) fields.push_back({std::move(name), *entryTag});
        });
    return fields;
}

}  // namespace quillory
