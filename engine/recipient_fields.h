// A recipient table's columns as entry-box values: which box each column fills, and
// each recipient's letter and subject assembled with that recipient's values in place of
// the boxes' texts. The boxes themselves are never changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "engine/field_choices.h"
#include "engine/letter_sources.h"
#include "engine/recipient_table.h"
#include "engine/substitution_list.h"

namespace quillory {

// An entry box as the person sees it: its tag and its label's current caption (UTF-8).
struct EntryCaption {
    int tag = 0;
    std::string caption;
};

struct ColumnMatch {
    // Per column of the table: the tag of the (first) entry box it fills, or nothing.
    std::vector<std::optional<int>> entryTagOfColumn;
    // Per entry box filled: the columns that fill it, in order. Several columns (a first
    // and a last name, a town and a postcode) give their values joined by a space.
    std::map<int, std::vector<size_t>> columnsOfBox;
    // The boxes filled by a guess (a known name of the same field, such as "Given Name"
    // for "Recipient’s name") rather than by their caption, tag or field name.
    std::set<int> guessed;
    // The person chose the columns for this list and template (Match fields).
    bool chosenByPerson = false;
    // The headers of the columns that fill no box, each once (the address column and
    // columns without a name are not among them).
    std::vector<std::string> unmatched;
    // A sentence for each column that names a box an earlier column already fills.
    std::vector<std::string> sameBox;
};

// What the person is told about the columns: when no column fills any box, that sentence;
// otherwise, unless the person chose the columns, one sentence naming every column that
// fills no box, then the sentences about columns naming an already filled box.
std::vector<std::string> ColumnFindings(const ColumnMatch& match);

// True when the person is to look at the columns before the list is used: no choice of
// theirs is stored, and a box was filled by a guess or a named column fills nothing.
bool ColumnsNeedDecision(const ColumnMatch& match);

// Names joined for a sentence: "a", "a and b", "a, b and c"; past `atMost` names the
// rest is counted ("a, b and 3 more").
std::string JoinNames(const std::vector<std::string>& names, size_t atMost = SIZE_MAX);

// Matches each column by its header, ignoring letter case and surrounding blanks, and
// reading a typographic apostrophe as a plain one: the entry tag in decimal ("1101"),
// else the caption of a box, else a directive name of the companion file whose value is
// a box's label number ("Street" for the line Street=102). Hidden boxes (caption with
// "HIDE") match only by tag. When two columns name the same box, the first fills it.
// `companionCharset` is the charset of the companion file's lines.
// Then each shown box of the recipient's (see IsSendersBox) that no column names takes
// columns nobody took whose names are known names of the same field: "First Name" and
// "Last Name" together for a name box, "Address 1 - City" and "Address 1 - Postal Code"
// for "Town and postcode"; a home column before a business one, and never a column that
// is empty in every row.
// Last, the boxes of `chosen` (the person's choice) take the columns chosen for them, by
// title; a title the list no longer has is left out.
ColumnMatch MatchColumns(const RecipientTable& table, const std::vector<EntryCaption>& captions,
                         const SubstitutionList& substitutions, const Charset& companionCharset,
                         const BoxChoices* chosen = nullptr);

// The person's choice as the match shows it: every box of `captions` that is shown, with
// the titles of the columns that fill it (none for a box left unfilled).
BoxChoices ChoicesOf(const ColumnMatch& match, const RecipientTable& table,
                     const std::vector<EntryCaption>& captions);
// A box that is shown to the person: its caption is neither empty nor hides it.
bool IsShownBox(const EntryCaption& box);

// The value the columns give one recipient: a single column's cell as it stands, several
// columns' non-empty cells joined by a space.
std::string JoinedValue(const RecipientTable& table, size_t row, const std::vector<size_t>& columns);

// One recipient's values by entry tag (UTF-8), for the columns that fill a box.
std::map<int, std::string> RecipientValues(const RecipientTable& table, size_t row, const ColumnMatch& match);

// One recipient's cells by column title, for column titles written as fields in a box or
// the subject. The titles are shared by all recipients of a list, so a long list holds
// little more than its cells.
class ColumnValues {
public:
    ColumnValues() = default;
    // `keys` are the titles as FieldNameKey gives them, `cells` the row's cells in order.
    ColumnValues(std::shared_ptr<const std::vector<std::string>> keys, std::vector<std::string> cells)
        : keys_(std::move(keys)), cells_(std::move(cells)) {}
    // From titles and cells, as a row of a list gives them.
    static ColumnValues Of(const std::vector<std::pair<std::string, std::string>>& titlesAndCells);
    // The cell of the first column with the title, in any letter case; nothing without one.
    const std::string* Find(std::string_view title) const;
    bool empty() const { return cells_.empty(); }

private:
    std::shared_ptr<const std::vector<std::string>> keys_;
    std::vector<std::string> cells_;
};

// One recipient of a list: the address as it stands, that recipient's values by entry
// tag (UTF-8), where the recipient stands in the file ("row 3", "line 3"), and for a
// table every cell by column title, and the cells of its Cc, Bcc and Attachment columns
// (MessageColumnOf) as they stand: empty when the list has no such column or the cell is
// empty, and then the Email page's boxes give the copies.
struct Recipient {
    std::string address;
    std::map<int, std::string> values;
    std::string where;
    ColumnValues columns = {};
    std::string cc = {};
    std::string bcc = {};
    std::string attachments = {};  // file names separated by ";"
};

// The text with each field that names a column ("Dear <!-- First Name -->,", any letter
// case) replaced by that column's value; other comments stay as they are. UTF-8.
std::string FillColumnFields(std::string_view text, const ColumnValues& columns);

// The recipients of a table, in file order; rows count from 1 below the header.
std::vector<Recipient> TableRecipients(const RecipientTable& table, const ColumnMatch& match);
// The recipients of a one-address-a-line list, each line as it stands.
std::vector<Recipient> LineRecipients(const std::vector<std::string>& lines);

// A recipient list of either kind as sending needs it: its recipients and, for a table,
// the table and which box each column fills.
struct RecipientListContents {
    std::optional<RecipientTable> table;
    ColumnMatch columns;
    std::vector<Recipient> recipients;
};

// Reads a one-address-a-line list or a table (throws RecipientListError as
// ReadRecipientTable does) and matches a table's columns to the boxes, as MatchColumns.
// Addresses are UTF-8 in either kind of list.
RecipientListContents ReadRecipientListContents(std::string_view bytes,
                                                const std::vector<EntryCaption>& captions,
                                                const SubstitutionList& substitutions,
                                                const Charset& companionCharset,
                                                const BoxChoices* chosen = nullptr);

// The boxes' letter sources with one recipient's values in place of the texts of the
// boxes they name, and the recipient's cells for the column titles written as fields in
// the other boxes' texts. Values are UTF-8; the letter gets them in `templateCharset`,
// with characters it lacks as character references, like typed texts.
class RecipientLetterSources : public LetterSources {
public:
    RecipientLetterSources(const LetterSources& boxes, std::map<int, std::string> values,
                           Charset templateCharset, ColumnValues columns = {});
    std::optional<std::string> EntryText(int page, int entryTag) const override;
    std::string LetterBodyPath() const override { return boxes_.LetterBodyPath(); }
    PictureSlotInfo PictureSlot(int slot) const override { return boxes_.PictureSlot(slot); }
    std::string CurrentDateText() const override { return boxes_.CurrentDateText(); }
    std::optional<std::string> ReadLetterBody(const std::string& path) const override {
        return boxes_.ReadLetterBody(path);
    }

private:
    const LetterSources& boxes_;
    std::map<int, std::string> values_;
    Charset charset_;
    ColumnValues columns_;
};

// The subject (UTF-8) with its field directives filled in as the letter's are, without
// insertion marks: "Happy birthday, <!-- RecipientName -->!" names the same field as the
// template does. The date directive gives the date; the letter body directive nothing.
// `sources` gives entry texts in `templateCharset`. A name that is no field of the template
// but a title of `columns` gives the recipient's cell. Throws DirectiveError like assembly.
std::string FillSubject(std::string_view subject, const SubstitutionList& substitutions,
                        const LetterSources& sources, const Charset& templateCharset,
                        const ColumnValues* columns = nullptr);

// The entry boxes the template's field directives name, in order of first use: the
// directive name and the entry tag. Names whose value names no entry box are left out.
struct TemplateField {
    std::string name;
    int entryTag = 0;
};
std::vector<TemplateField> FieldsOfTemplate(std::string_view workingTemplate,
                                            const SubstitutionList& substitutions);

}  // namespace quillory
