#include "engine/recipient_fields.h"

#include <algorithm>
#include <set>

#include "engine/assemble.h"
#include "engine/entry_layout.h"
#include "engine/recipient_list.h"
#include "engine/template_reader.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

// The entry tag that a label number in decimal names, if it names a box.
std::optional<int> EntryTagOfLabel(std::string_view label) {
    int number = 0;
    if (!ParseDecimal(label, number) || !PageOfEntryTag(quillory::EntryTagOfLabel(number))) return std::nullopt;
    return quillory::EntryTagOfLabel(number);
}

// How a header or caption is compared: folded letter case, no surrounding blanks, and a
// typographic apostrophe as a plain one ("Recipient’s name" is "recipient's name").
std::string MatchKey(std::string_view utf8) {
    std::string folded = FoldLetterCase(utf8);
    for (std::string_view curly : {"\xE2\x80\x99", "\xE2\x80\x98"})
        for (size_t at = folded.find(curly); at != std::string::npos; at = folded.find(curly, at))
            folded.replace(at, curly.size(), "'");
    size_t first = folded.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
}

std::optional<int> BoxOfHeader(const std::string& key, const std::vector<EntryCaption>& captions,
                               const SubstitutionList& substitutions, const Charset& companionCharset) {
    int tag = 0;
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

ColumnMatch MatchColumns(const RecipientTable& table, const std::vector<EntryCaption>& captions,
                         const SubstitutionList& substitutions, const Charset& companionCharset) {
    ColumnMatch match;
    match.entryTagOfColumn.resize(table.header.size());
    std::map<int, std::string> columnOfTag;
    for (size_t column = 0; column < table.header.size(); ++column) {
        const std::string& header = table.header[column];
        std::string key = MatchKey(header);
        if (column == table.addressColumn || key.empty()) continue;
        std::optional<int> tag = BoxOfHeader(key, captions, substitutions, companionCharset);
        if (!tag) {
            match.unmatched.push_back(header);
        } else if (auto [first, isNew] = columnOfTag.emplace(*tag, header); !isNew) {
            match.sameBox.push_back("The column \"" + header +
                                    "\" fills the same entry box as the column \"" + first->second +
                                    "\", which is used instead.");
        } else {
            match.entryTagOfColumn[column] = tag;
        }
    }
    return match;
}

std::vector<std::string> ColumnFindings(const ColumnMatch& match) {
    std::vector<std::string> findings;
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
        if (i > 0) out += i + 1 == shown && shown == names.size() ? " and " : ", ";
        out += names[i];
    }
    if (shown < names.size()) out += " and " + std::to_string(names.size() - shown) + " more";
    return out;
}

std::map<int, std::string> RecipientValues(const RecipientTable& table, size_t row,
                                           const ColumnMatch& match) {
    std::map<int, std::string> values;
    for (size_t column = 0; column < match.entryTagOfColumn.size(); ++column)
        if (match.entryTagOfColumn[column]) values[*match.entryTagOfColumn[column]] = table.Cell(row, column);
    return values;
}

std::vector<Recipient> TableRecipients(const RecipientTable& table, const ColumnMatch& match) {
    std::vector<Recipient> recipients;
    recipients.reserve(table.rows.size());
    for (size_t row = 0; row < table.rows.size(); ++row)
        recipients.push_back(
            {table.Address(row), RecipientValues(table, row, match), "row " + std::to_string(row + 1)});
    return recipients;
}

std::vector<Recipient> LineRecipients(const std::vector<std::string>& lines) {
    std::vector<Recipient> recipients;
    recipients.reserve(lines.size());
    for (size_t line = 0; line < lines.size(); ++line)
        recipients.push_back({lines[line], {}, "line " + std::to_string(line + 1)});
    return recipients;
}

RecipientListContents ReadRecipientListContents(std::string_view bytes,
                                                const std::vector<EntryCaption>& captions,
                                                const SubstitutionList& substitutions,
                                                const Charset& companionCharset) {
    RecipientListContents contents;
    if (DetectRecipientListFormat(bytes) == RecipientListFormat::AddressLines) {
        contents.recipients = LineRecipients(ReadRecipientList(bytes));
        return contents;
    }
    contents.table = ReadRecipientTable(bytes);
    contents.columns = MatchColumns(*contents.table, captions, substitutions, companionCharset);
    contents.recipients = TableRecipients(*contents.table, contents.columns);
    return contents;
}

RecipientLetterSources::RecipientLetterSources(const LetterSources& boxes, std::map<int, std::string> values,
                                               Charset templateCharset)
    : boxes_(boxes), values_(std::move(values)), charset_(std::move(templateCharset)) {}

std::optional<std::string> RecipientLetterSources::EntryText(int page, int entryTag) const {
    std::optional<std::string> box = boxes_.EntryText(page, entryTag);
    auto value = values_.find(entryTag);
    if (!box || value == values_.end()) return box;
    return FromUtf8(value->second, charset_, true);
}

std::string FillSubject(std::string_view subject, const SubstitutionList& substitutions,
                        const LetterSources& sources, const Charset& templateCharset) {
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
            if (Contains(tag, "<!-- Letter Body")) return;
            std::string field(tag);
            ResolveDirective(field, context);
            out += Contains(tag, "<!-- Date") ? field : ToUtf8(field, templateCharset);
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
            if (!complete || !Contains(tag, "<!--") || Contains(tag, "<!-- Date") ||
                Contains(tag, "<!-- Letter Body"))
                return;
            std::string name = DirectiveName(tag);
            std::optional<int> entryTag = EntryTagOfLabel(substitutions.Lookup(name));
            if (entryTag && seen.insert(*entryTag).second) fields.push_back({std::move(name), *entryTag});
        });
    return fields;
}

}  // namespace quillory
