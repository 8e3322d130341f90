// A recipient table's columns filling the delivered Birthday template: which column
// fills which entry box, and each recipient's own letter and subject.
#include <gtest/gtest.h>

#include "engine/assemble.h"
#include "engine/column_synonyms.h"
#include "engine/field_choices.h"
#include "engine/entry_layout.h"
#include "engine/file_io.h"
#include "engine/preprocess.h"
#include "engine/profile_file.h"
#include "engine/recipient_fields.h"
#include "engine/template_fields.h"
#include "engine/text_util.h"

namespace quillory {
namespace {

// A delivered template as a loaded template has it: its companion lines, the boxes
// filled from the companion file and the label captions it sets.
struct DeliveredTemplate {
    // Built from the data directory set at build time; the constructor adds the template name and
    // the .ini or .htm extension.
    std::string folder = std::string(QUILLORY_DATA_DIR) + "/templates/";
    // Loaded from the raw companion bytes; it maps label numbers to caption text and is passed on
    // to column matching, letter assembly and subject filling.
    SubstitutionList substitutions;
    // Detected from the companion bytes and used only to turn caption text into UTF-8 before
    // matching.
    Charset companionCharset;
    // Detected from the .htm bytes; the tests expect letters in this charset and subjects in
    // UTF-8.
    Charset templateCharset;
    // The preprocessed template that both AssembleLetter and FieldsOfTemplate read.
    std::string workingTemplate;
    LetterInputs boxes;
    // One caption per entry tag of every entry page, in page order, each pairing the tag with its
    // label text.
    std::vector<EntryCaption> captions;

    // The companion file is read twice: once as raw bytes for the substitution list and its
    // charset, and once through ProfileFile for the box texts.
    explicit DeliveredTemplate(const std::string& name = "ENBirthday") {
        std::string companion = ReadFileBytes(folder + name + ".ini").value();
        substitutions.LoadFromBytes(companion);
        companionCharset = DetectTextCharset(companion);
        std::string bytes = ReadFileBytes(folder + name + ".htm").value();
        templateCharset = DetectHtmlCharset(bytes);
        workingTemplate = PreprocessTemplate(bytes);
        ProfileDocument fields = ProfileFile(folder + name + ".ini").Read();
        for (int page = 0; page < kEntryPageCount; ++page)
            for (int tag : EntryTagsOfPage(page)) {
                // A tag missing from the fields section gets an empty box text, which is the
                // default passed to ReadString.
                boxes.entries.SetText(tag, fields.ReadString(kFieldsSection, std::to_string(tag), ""));
                // The label number is the tag minus kEntryTagOffset, looked up as a decimal string
                // in the substitution list.
                std::string label = std::to_string(tag - kEntryTagOffset);
                // Lookup returns text in the companion's charset, so ToUtf8 converts it before it
                // is compared with column titles.
                captions.push_back({tag, ToUtf8(substitutions.Lookup(label), companionCharset)});
            }
        // A fixed date text makes the Date field give the same string on every run; the subject
        // test expects exactly this text.
        boxes.fixedDateText = "Sat Dec 12 17:00:00 2026";
    }

    // Recipient values replace box texts only for the tags present in the map, and the other tags
    // keep the box texts, so an empty map gives the boxes' own letter.
    std::string LetterFor(const std::map<int, std::string>& values, const ColumnValues& columns = {}) const {
        RecipientLetterSources sources(boxes, values, templateCharset, columns);
        // Each call starts with its own PictureMaxima, so nothing carries over from one assembled
        // letter to the next.
        PictureMaxima maxima;
        return AssembleLetter(workingTemplate, {substitutions, sources, false, maxima});
    }
};

// Parses CSV text that a test gives inline.
RecipientTable Table(std::string_view csv) {
    return ReadRecipientTable(csv);
}

// Reads a file from the recipient-lists directory set at build time and parses it as a table.
RecipientTable ListFile(const std::string& name) {
    return ReadRecipientTable(ReadFileBytes(std::string(QUILLORY_RECIPIENT_LISTS) + "/" + name).value());
}

// A column is matched by a tag number used as its title, by a caption compared without regard to
// case or surrounding spaces, or by a field name such as RecipientName. When a later column
// targets a box that is already taken, the earlier column keeps it.
TEST(MatchColumns, ByTagCaptionOrDirectiveNameEachUnmatchedColumnReportedOnce) {
    DeliveredTemplate birthday;
    RecipientTable table = Table(
        "Email,1104, recipient's NAME ,street,Town and postcode,Notes,,RecipientName,Street and number,Birth "
        "Day\n"
        "anna@example.org,Norway,Anna,1 Main St,Oslo,,,,,\n");
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset);
    // One entry per column, in table order. Email is the address column and fills no box; the
    // untitled column and the two duplicates also map to nothing.
    std::vector<std::optional<int>> expected = {std::nullopt, 1104,         1101,         1102,
                                                1103,         std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt};
    EXPECT_EQ(match.entryTagOfColumn, expected);
    // The unmatched columns share one sentence, and each losing duplicate gets its own sentence
    // naming the column that is kept. The untitled column appears in neither.
    EXPECT_EQ(
        ColumnFindings(match),
        (std::vector<std::string>{
            "2 columns fill no entry box of this template: \"Notes\" and \"Birth Day\".",
            "The column \"RecipientName\" fills the same entry box as the column \" recipient's NAME \", "
            "which is used instead.",
            "The column \"Street and number\" fills the same entry box as the column \"street\", which "
            "is used instead.",
        }));
    // A caption that hides its box does not take a column of that name.
    RecipientTable hide = Table("Email,HIDE\na@example.org,x\n");
    // Index 1 is the HIDE column; index 0 is the address column.
    EXPECT_EQ(MatchColumns(hide, birthday.captions, birthday.substitutions, birthday.companionCharset)
                  .entryTagOfColumn[1],
              std::nullopt);
}

// Each data row becomes one recipient, with that row's address and position, and its cells
// override the boxes only for the tags that matched.
TEST(RecipientLetters, EachRecipientGetsTheirOwnValuesAndTheBoxesFillTheRest) {
    DeliveredTemplate birthday;
    RecipientTable table = Table(
        "Email,Recipient's name,Street,Town and postcode\n"
        "anna@example.org,Anna Berg,8 Rose Street,Millbrook MB2 4RT\n"
        "bruno@example.org,Zo\u00EB Keller \u20AC \u0141,Lindenweg 3,\n");
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset);
    // Rows are counted from 1 after the header, so the second data row is reported as row 2.
    std::vector<Recipient> recipients = TableRecipients(table, match);
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[1].address, "bruno@example.org");
    EXPECT_EQ(recipients[1].where, "row 2");

    // Both letters are built from the same DeliveredTemplate; only the values map differs.
    std::string anna = birthday.LetterFor(recipients[0].values);
    std::string bruno = birthday.LetterFor(recipients[1].values);
    EXPECT_TRUE(Contains(anna, "Anna Berg")) << anna;
    EXPECT_TRUE(Contains(anna, "8 Rose Street"));
    EXPECT_FALSE(Contains(anna, "Keller"));
    // The Birthday template is Windows-1252: the value comes in its bytes, and a letter it
    // lacks as a character reference.
    EXPECT_TRUE(Contains(bruno, "Zo\xEB Keller \x80 &#321;")) << bruno;
    EXPECT_TRUE(Contains(bruno, "Lindenweg 3"));
    EXPECT_FALSE(Contains(bruno, "Anna Berg"));
    EXPECT_FALSE(Contains(bruno, "Millbrook")) << "an empty cell is the recipient's value, not the box's";
    // Columns the list lacks keep the boxes' texts, for every recipient.
    for (const std::string* letter : {&anna, &bruno}) {
        EXPECT_TRUE(Contains(*letter, "United Kingdom"));
        EXPECT_TRUE(Contains(*letter, "Dear Anna,"));
    }
    // The boxes themselves are untouched, and the letter without a recipient is the boxes'.
    EXPECT_EQ(birthday.boxes.entries.Text(1101), "Anna Miller");
    EXPECT_TRUE(Contains(birthday.LetterFor({}), "Anna Miller"));
}

// Subjects take their fields from the same sources as the letter. Recipient values or box texts
// are filled in as UTF-8, HTML-looking text is left alone, the letter body field gives nothing,
// and an unknown field keeps only its name.
TEST(RecipientLetters, TheSubjectUsesTheSameFields) {
    DeliveredTemplate birthday;
    struct Case {
        const char* subject;
        std::map<int, std::string> values;
        const char* expected;
    } cases[] = {
        {"Happy birthday, <!-- RecipientName -->!", {{1101, "Zo\u00EB"}}, "Happy birthday, Zo\u00EB!"},
        // A letter the Windows-1252 template lacks is a letter in the subject, as in the letter,
        // not a reference.
        {"For <!-- RecipientName -->", {{1101, "Piotr Zieli\u0144ski \U0001F382 &#8364; &#65;"}},
         "For Piotr Zieli\u0144ski \U0001F382 \u20AC &#65;"},
        {"Happy birthday, <!-- RecipientName -->!", {}, "Happy birthday, Anna Miller!"},
        {"<!-- Headline --> from <!-- SenderName --> (<!-- Date -->)",
         {{1303, "Kate & Leo"}},
         "Happy Birthday! from Kate & Leo (Sat Dec 12 17:00:00 2026)"},
        {"a < b and <b>bold</b><!-- Letter Body -->", {}, "a < b and <b>bold</b>"},
        {"<!-- Nickname --> is no field", {}, "Nickname is no field"},
    };
    // Each case builds its own sources, so one case's values cannot carry into the next; the empty
    // map in the third case falls back to the box text.
    for (const auto& c : cases) {
        RecipientLetterSources sources(birthday.boxes, c.values, birthday.templateCharset);
        // The template charset is passed, yet the expected subjects are UTF-8 literals.
        EXPECT_EQ(FillSubject(c.subject, birthday.substitutions, sources, birthday.templateCharset),
                  c.expected)
            << c.subject;
    }
}

// Each field the template uses appears once, in the order it first occurs, paired with the entry
// tag it reads; the sender's lines come before the recipient's.
TEST(RecipientLetters, FieldsOfTheTemplateInOrderOfFirstUse) {
    DeliveredTemplate birthday;
    std::vector<std::string> names;
    for (const TemplateField& field : FieldsOfTemplate(birthday.workingTemplate, birthday.substitutions))
        names.push_back(field.name + "=" + std::to_string(field.entryTag));
    // The date, the letter body and the pictures are no fields.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Headline=1107", "SenderStreet=1105", "SenderTown=1106",
                                        "RecipientName=1101", "Street=1102", "City=1103", "Country=1104",
                                        "Salutation=1301", "Signature=1302", "SenderName=1303"}));
}

// A plain address list and a CSV table both load through ReadRecipientListContents, but only the
// table sets the table flag and gives per-recipient values.
TEST(RecipientListContents, EitherKindOfListGivesItsRecipients) {
    DeliveredTemplate birthday;
    auto read = [&](const std::string& file) {
        return ReadRecipientListContents(
            ReadFileBytes(std::string(QUILLORY_DATA_DIR) + "/db/" + file).value(), birthday.captions,
            birthday.substitutions, birthday.companionCharset);
    };
    // A plain list gives recipients with an address only, located by line number and with no field
    // values.
    RecipientListContents lines = read("sample.rcl");
    EXPECT_FALSE(lines.table);
    ASSERT_EQ(lines.recipients.size(), 3u);
    EXPECT_EQ(lines.recipients[2].address, "carla@example.org");
    EXPECT_EQ(lines.recipients[2].where, "line 3");
    EXPECT_TRUE(lines.recipients[2].values.empty());

    // A table gives values keyed by entry tag, shown here for the name and salutation boxes of the
    // second row.
    RecipientListContents table = read("friends.csv");
    ASSERT_TRUE(table.table);
    ASSERT_EQ(table.recipients.size(), 3u);
    EXPECT_EQ(table.recipients[1].address, "bruno@example.org");
    EXPECT_EQ(table.recipients[1].values.at(1101), "Bruno Keller");
    EXPECT_EQ(table.recipients[1].values.at(1301), "Dear Bruno,");
}

// One sample CSV is matched against three delivered templates. Only the business template leaves a
// column unmatched, yet the third row's street and salutation reach the letter in all three.
TEST(MatchColumns, TheSampleListFitsTheSampleTemplates) {
    RecipientTable table =
        ReadRecipientTable(ReadFileBytes(std::string(QUILLORY_DATA_DIR) + "/db/friends.csv").value());
    struct Case {
        const char* name;
        std::vector<std::string> unmatched;
    } cases[] = {
        {"ENBirthday", {}},
        {"ENThankYou", {}},
        {"ENBusiness", {"Recipient's name"}},
    };
    for (const auto& c : cases) {
        DeliveredTemplate delivered(c.name);
        ColumnMatch match =
            MatchColumns(table, delivered.captions, delivered.substitutions, delivered.companionCharset);
        EXPECT_EQ(match.unmatched, c.unmatched) << c.name;
        // The third recipient's values are assembled into each template's letter.
        std::string letter = delivered.LetterFor(TableRecipients(table, match)[2].values);
        EXPECT_TRUE(Contains(letter, "Calle Mayor 12, 2")) << c.name;
        EXPECT_TRUE(Contains(letter, "Dear Carla,")) << c.name;
    }
}

// For exports from common address books, ChoicesOf lists, per box, the column titles that fill it
// in joining order. The order can differ between templates: town then postcode for the English
// birthday template, postcode then town for the French one. Boxes that no column fills still
// appear, with an empty list.
TEST(MatchColumns, AddressBookColumnsFillTheBoxesTheyMean) {
    using Titles = std::vector<std::string>;
    const std::string outlook =
        "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,"
        "Business City,Business Postal Code,Business Country/Region,Home Street,Home Street 2,Home City,"
        "Home Postal Code,Home Country/Region,E-mail Address\r\n"
        "Dr.,Helen,,Carter,,Brightwater Ltd.,Purchasing,Buyer,1 Dock Road,Eastbridge,EB1 1AA,United "
        "Kingdom,42 Mill Road,,Millbrook,MB2 4RT,United Kingdom,helen@example.org\r\n";
    const std::string thunderbird =
        "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Home Address,Home Address "
        "2,Home City,Home State,Home ZipCode,Home Country,Work Address,Work City,Department,Organization\n"
        "Lucía,Gómez,Lucía Gómez,,lucia@example.es,,Calle Mayor 12,2º,Madrid,,28013,España,,,Ventas,"
        "Gómez e Hijos\n";
    struct Case {
        const char* templateName;
        RecipientTable table;
        std::map<int, Titles> expected;  // the boxes looked at
    } cases[] = {
        {"ENBirthday",
         ListFile("google_classic.csv"),
         {{1101, {"Given Name", "Family Name"}},
          {1102, {"Address 1 - Street"}},
          {1103, {"Address 1 - City", "Address 1 - Postal Code"}},
          {1104, {"Address 1 - Country"}},
          {1105, {}},  // the sender's street
          {1107, {}},
          {1301, {}}}},
        {"FRBirthday",
         ListFile("google_contacts.csv"),
         {{1101, {"First Name", "Last Name"}},
          {1102, {"Address 1 - Street"}},
          {1103, {"Address 1 - Postal Code", "Address 1 - City"}},
          {1104, {"Address 1 - Country"}},
          {1106, {}}}},
        {"ENBusiness",
         Table(outlook),
         {{1101, {"Company"}},
          {1102, {"First Name", "Last Name"}},
          {1103, {"Department"}},
          {1104, {"Home Street"}},
          {1105, {"Home City", "Home Postal Code"}},
          {1106, {"Home Country/Region"}},
          {1109, {}},
          {1201, {}},
          {1203, {}},  // the letterhead's street
          {1204, {}}}},
        {"SPBusiness",
         Table(thunderbird),
         {{1101, {"Organization"}},
          {1102, {"First Name", "Last Name"}},
          {1103, {"Department"}},
          {1104, {"Home Address"}},
          {1105, {"Home ZipCode", "Home City"}},
          {1106, {"Home Country"}}}},
        // A column empty in every row is no guess: the whole name fills the name box.
        {"ENThankYou",
         Table("Email,First Name,Last Name,Full Name\na@example.org,,,Ann Lee\nb@example.org,,,Bo Kim\n"),
         {{1101, {"Full Name"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        DeliveredTemplate delivered(c.templateName);
        ColumnMatch match =
            MatchColumns(c.table, delivered.captions, delivered.substitutions, delivered.companionCharset);
        // ChoicesOf gives the same BoxChoices shape that a person's saved choice takes further
        // down.
        BoxChoices choices = ChoicesOf(match, c.table, delivered.captions);
        for (const auto& [tag, titles] : c.expected) {
            ASSERT_TRUE(choices.contains(tag)) << tag;
            EXPECT_EQ(choices.at(tag), titles) << tag;
        }
        // With no saved choice passed, every one of these matches calls for a decision; the test
        // further down shows this stops once choices are given.
        EXPECT_TRUE(ColumnsNeedDecision(match));
    }
}

// KindOfColumn recognises name, address and company titles in several languages. The rank
// separates variants of one kind: 0 for plain or private titles, 1 for business ones, 2 for a
// second address. Readings, second address lines, formatted addresses and phones give None.
TEST(MatchColumns, KnownNamesOfColumns) {
    struct Case {
        const char* header;
        FieldKind kind;
        int rank;
    } cases[] = {
        {"Vorname", FieldKind::FirstName, 0},          {"Nachname", FieldKind::LastName, 0},
        {"Pr\u00E9nom", FieldKind::FirstName, 0},      {"NOM", FieldKind::LastName, 0},
        {"Nombre", FieldKind::FirstName, 0},           {"Apellidos", FieldKind::LastName, 0},
        {"Stra\u00DFe privat", FieldKind::Street, 0},  {"Ort gesch\u00E4ftlich", FieldKind::Town, 1},
        {"Postleitzahl privat", FieldKind::Postcode, 0}, {"Land/Region privat", FieldKind::Country, 0},
        {"Business Street", FieldKind::Street, 1},     {"Address 2 - City", FieldKind::Town, 2},
        {"Organization 1 - Name", FieldKind::Company, 0}, {"Given Name Yomi", FieldKind::None, 0},
        {"Home Address 2", FieldKind::None, 0},        {"Address 1 - Formatted", FieldKind::None, 0},
        {"Phone 1 - Value", FieldKind::None, 0},
    };
    for (const Case& c : cases) {
        ColumnKind kind = KindOfColumn(c.header);
        EXPECT_EQ(kind.kind, c.kind) << c.header;
        // For None cases the rank is not checked.
        if (c.kind != FieldKind::None) {
            EXPECT_EQ(kind.rank, c.rank) << c.header;
        }
    }
    // A box caption can name several kinds, returned in caption order; the second caption, which
    // mixes a town with an unrelated word, gives none.
    EXPECT_EQ(KindsOfBoxName("PLZ und Ort"), (std::vector<FieldKind>{FieldKind::Postcode, FieldKind::Town}));
    EXPECT_TRUE(KindsOfBoxName("Town and weather").empty());
    // IsSendersBox takes a caption and the box's field names. A CompanyStreet field makes a street
    // box the sender's, while a RecipientCompany field keeps a Company box the recipient's.
    EXPECT_TRUE(IsSendersBox("Votre rue", {}));
    EXPECT_TRUE(IsSendersBox("Street and number", {"CompanyStreet"}));
    EXPECT_FALSE(IsSendersBox("Company", {"RecipientCompany", "Company"}));
}

// Columns that say how a message goes, under the names exports and people give them.
TEST(MatchColumns, CopyAndAttachmentColumns) {
    // Titles are recognised without regard to case or surrounding spaces and in several languages,
    // and an (Address) suffix is accepted. A (Name) suffix or an ordinary title gives None.
    struct Case {
        const char* header;
        MessageColumn kind;
    } cases[] = {
        {"Cc", MessageColumn::Cc},          {"CC: (Address)", MessageColumn::Cc},
        {" cc address ", MessageColumn::Cc}, {"Copie", MessageColumn::Cc},
        {"COPIA", MessageColumn::Cc},       {"Kopie", MessageColumn::Cc},
        {"BCC", MessageColumn::Bcc},        {"BCC: (Address)", MessageColumn::Bcc},
        {"CCI", MessageColumn::Bcc},        {"cco", MessageColumn::Bcc},
        {"Blindkopie", MessageColumn::Bcc}, {"Attachment", MessageColumn::Attachment},
        {"attachments", MessageColumn::Attachment}, {"ANHANG", MessageColumn::Attachment},
        {"Pi\u00E8ce jointe", MessageColumn::Attachment}, {"PI\u00C8CES JOINTES", MessageColumn::Attachment},
        {"Adjunto", MessageColumn::Attachment}, {"CC: (Name)", MessageColumn::None},
        {"Email", MessageColumn::None},     {"Company", MessageColumn::None},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageColumnOf(c.header), c.kind) << c.header;

    // Without an address title, the one column of addresses that is no copy's is the address column.
    RecipientTable table =
        ReadRecipientTable("Name;Courriel pro;Copie;CCI;Adjunto\nAnn;ann@example.org;bo@example.org;me@example.org;"
                           "a.pdf\nBen;ben@example.org;;;\n");
    // Three columns hold addresses, but Copie and CCI are copy columns, which leaves this one as
    // the address column.
    EXPECT_EQ(table.AddressColumnTitle(), "Courriel pro");
    // With no captions at all, only Name is reported; the address, copy, blind copy and attachment
    // columns are set aside before box matching.
    ColumnMatch match = MatchColumns(table, {}, SubstitutionList(), Charset::Utf8);
    EXPECT_EQ(match.unmatched, std::vector<std::string>{"Name"});  // the others fill no box, and need none
    std::vector<Recipient> recipients = TableRecipients(table, match);
    EXPECT_EQ(recipients[0].cc, "bo@example.org");
    EXPECT_EQ(recipients[0].bcc, "me@example.org");
    EXPECT_EQ(recipients[0].attachments, "a.pdf");
    // An empty cell gives that recipient an empty copy address.
    EXPECT_EQ(recipients[1].cc, "");
}

// A saved choice overrides the guess box by box. An empty list leaves the box to its own text,
// titles no longer in the table are skipped, and boxes without a choice keep the automatic match,
// whose columns are joined with a space.
TEST(MatchColumns, ThePersonsChoiceComesFirst) {
    DeliveredTemplate birthday;
    RecipientTable table = ListFile("google_classic.csv");
    const BoxChoices chosen = {{1101, {"nickname"}}, {1102, {}}, {1107, {"Name", "a column since removed"}}};
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset, &chosen);
    std::vector<Recipient> recipients = TableRecipients(table, match);
    ASSERT_EQ(recipients.size(), 3u);
    const std::map<int, std::string>& tomas = recipients[0].values;
    EXPECT_EQ(tomas.at(1101), "Tom");
    EXPECT_FALSE(tomas.contains(1102)) << "left unfilled: the box's own text";
    EXPECT_EQ(tomas.at(1107), "Tom\u00E1s Ferreira");
    EXPECT_EQ(tomas.at(1103), "Lisboa 1100-001") << "boxes not chosen keep the guess";
    EXPECT_EQ(recipients[0].address, "tomas@example.org");
    // Hiro has no Name: his headline is empty, not the box's.
    EXPECT_EQ(recipients[2].values.at(1107), "");
    // The person decided: the columns they left out are no finding.
    EXPECT_FALSE(ColumnsNeedDecision(match));
    EXPECT_EQ(ColumnFindings(match), std::vector<std::string>{});

    // Nothing fills a box: every recipient would get the same letter, and the check says so.
    BoxChoices nothing;
    // Every shown box gets an empty choice, which records that the person chose to fill no box at
    // all.
    for (const EntryCaption& box : birthday.captions)
        if (IsShownBox(box)) nothing[box.tag] = {};
    ColumnMatch none =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset, &nothing);
    // No box has columns, and the findings reduce to a single warning.
    EXPECT_TRUE(none.columnsOfBox.empty());
    ASSERT_EQ(ColumnFindings(none).size(), 1u);
    EXPECT_TRUE(ColumnFindings(none)[0].starts_with("No column of the list fills an entry box"));
    // So does an automatic match that fills nothing.
    RecipientTable unknown = Table("Email,Phone,Hobby\na@example.org,1,chess\n");
    EXPECT_TRUE(ColumnFindings(MatchColumns(unknown, birthday.captions, birthday.substitutions,
                                            birthday.companionCharset))[0]
                    .starts_with("No column of the list fills an entry box"));
}

// Fields named after column titles, written into a box text, are filled from that recipient's
// cells without regard to case. This includes a title with a non-ASCII letter written in the box's
// charset; a field that names no column is kept as it stands.
TEST(RecipientLetters, ColumnTitlesWrittenAsFieldsAreFilledPerRecipient) {
    DeliveredTemplate birthday;
    // The Birthday template is Windows-1252, and so are the texts of its boxes.
    birthday.boxes.entries.SetText(1301, "Dear <!-- first name -->, <!-- Pr\xE9nom --><!-- a note -->");
    RecipientTable table = Table(
        "Email,First Name,Last Name,Pr\u00E9nom\n"
        "ines@example.fr,In\u00E8s,Moreau,<!-- Date -->\n");
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset);
    std::vector<Recipient> recipients = TableRecipients(table, match);
    // Passing the recipient's columns lets the assembly fill fields named after any column, not
    // only the matched boxes.
    std::string letter = birthday.LetterFor(recipients[0].values, recipients[0].columns);
    // A cell is put in as it stands, never read for fields itself.
    EXPECT_TRUE(Contains(letter, "Dear In\xE8s, <!-- Date --><!-- a note -->")) << letter;
    EXPECT_TRUE(Contains(letter, "In\xE8s Moreau"));

    RecipientLetterSources sources(birthday.boxes, recipients[0].values, birthday.templateCharset,
                                   recipients[0].columns);
    // Given the columns, the subject also fills column-title fields. RecipientName gives the first
    // and last name columns that were matched to that box, joined with a space.
    EXPECT_EQ(FillSubject("F\u00FCr <!-- FIRST NAME --> <!-- Last Name --> (<!-- RecipientName -->)",
                          birthday.substitutions, sources, birthday.templateCharset, &recipients[0].columns),
              "F\u00FCr In\u00E8s Moreau (In\u00E8s Moreau)");
    // Only a complete field comment is filled: an opening marker with no close before the next
    // marker stays as text.
    EXPECT_EQ(FillColumnFields("<!-- First Name <!-- First Name -->", recipients[0].columns),
              "<!-- First Name In\u00E8s");
}

// Choices come back unchanged after a write and a read, including a path with a tab, titles with a
// backslash or a line break, and an empty list.
TEST(FieldChoices, WrittenAndReadBackAsTheyWere) {
    FieldChoices choices;
    choices.listPath = "/home/kate/db/my\tfriends.csv";
    choices.templates["ENBirthday.htm"] = {{1101, {"Given Name", "Family Name"}}, {1102, {}},
                                           {1103, {"odd\\title\nwith a break"}}};
    choices.templates["FRBirthday.htm"] = {{1301, {"Pr\u00E9nom"}}};
    const std::string written = WriteFieldChoices(choices);
    FieldChoices read = ReadFieldChoices(written);
    EXPECT_EQ(read.listPath, choices.listPath);
    EXPECT_EQ(read.templates, choices.templates);
    // What cannot be read is left out; nothing throws.
    FieldChoices odd = ReadFieldChoices("1101\tbefore any template\ntemplate\tA.htm\n9999\tNo box\n"
                                        "x\ty\n1102\tCity\t\tPostcode\\\n\r\n");
    // Lines before any template header, unknown or non-numeric tags and empty titles are dropped,
    // and a lone trailing backslash stays in the title as a literal character.
    EXPECT_EQ(odd.templates, (std::map<std::string, BoxChoices>{{"A.htm", {{1102, {"City", "Postcode\\"}}}}}));
}

}  // namespace
}  // namespace quillory
