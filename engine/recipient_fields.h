// A recipient table's columns as entry-box values: which box each column fills, and
// each recipient's letter and subject assembled with that recipient's values in place of
// the boxes' texts. The boxes themselves are never changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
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
    // Per column of the table: the tag of the entry box it fills, or nothing.
    std::vector<std::optional<int>> entryTagOfColumn;
    // The headers of the columns that fill no box, each once (the address column and
    // columns without a name are not among them).
    std::vector<std::string> unmatched;
    // A sentence for each column that names a box an earlier column already fills.
    std::vector<std::string> sameBox;
};

// What the person is told about the columns: one sentence naming every column that fills
// no box, then the sentences about columns naming an already filled box.
std::vector<std::string> ColumnFindings(const ColumnMatch& match);

// Names joined for a sentence: "a", "a and b", "a, b and c"; past `atMost` names the
// rest is counted ("a, b and 3 more").
std::string JoinNames(const std::vector<std::string>& names, size_t atMost = SIZE_MAX);

// Matches each column by its header, ignoring letter case and surrounding blanks, and
// reading a typographic apostrophe as a plain one: the entry tag in decimal ("1101"),
// else the caption of a box, else a directive name of the companion file whose value is
// a box's label number ("Street" for the line Street=102). Hidden boxes (caption with
// "HIDE") match only by tag. When two columns name the same box, the first fills it.
// `companionCharset` is the charset of the companion file's lines.
ColumnMatch MatchColumns(const RecipientTable& table, const std::vector<EntryCaption>& captions,
                         const SubstitutionList& substitutions, const Charset& companionCharset);

// One recipient's values by entry tag (UTF-8), for the columns that fill a box.
std::map<int, std::string> RecipientValues(const RecipientTable& table, size_t row, const ColumnMatch& match);

// One recipient of a list: the address as it stands, that recipient's values by entry
// tag (UTF-8), and where the recipient stands in the file ("row 3", "line 3").
struct Recipient {
    std::string address;
    std::map<int, std::string> values;
    std::string where;
};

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
// ReadRecipientTable does) and matches a table's columns to the boxes.
RecipientListContents ReadRecipientListContents(std::string_view bytes,
                                                const std::vector<EntryCaption>& captions,
                                                const SubstitutionList& substitutions,
                                                const Charset& companionCharset);

// The boxes' letter sources with one recipient's values in place of the texts of the
// boxes they name. Values are UTF-8; the letter gets them in `templateCharset`, with
// characters it lacks as character references, like typed texts.
class RecipientLetterSources : public LetterSources {
public:
    RecipientLetterSources(const LetterSources& boxes, std::map<int, std::string> values,
                           Charset templateCharset);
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
};

// The subject (UTF-8) with its field directives filled in as the letter's are, without
// insertion marks: "Happy birthday, <!-- RecipientName -->!" names the same field as the
// template does. The date directive gives the date; the letter body directive nothing.
// `sources` gives entry texts in `templateCharset`. Throws DirectiveError like assembly.
std::string FillSubject(std::string_view subject, const SubstitutionList& substitutions,
                        const LetterSources& sources, const Charset& templateCharset);

// The entry boxes the template's field directives name, in order of first use: the
// directive name and the entry tag. Names whose value names no entry box are left out.
struct TemplateField {
    std::string name;
    int entryTag = 0;
};
std::vector<TemplateField> FieldsOfTemplate(std::string_view workingTemplate,
                                            const SubstitutionList& substitutions);

}  // namespace quillory
