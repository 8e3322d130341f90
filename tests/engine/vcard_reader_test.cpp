// Contact files as address books export them, read as recipient tables: each card's
// preferred address, its name, the parts of its name and its postal address.
#include <gtest/gtest.h>

#include "engine/entry_layout.h"
#include "engine/file_io.h"
#include "engine/recipient_fields.h"
#include "engine/recipient_table.h"
#include "engine/vcard_reader.h"

namespace quillory {
namespace {

// Reads a file from the QUILLORY_CONTACT_FILES folder. A missing file records a failure but
// returns empty text, so the calling test still runs its own checks.
std::string ContactFile(const std::string& name) {
    auto bytes = ReadFileBytes(std::string(QUILLORY_CONTACT_FILES) + "/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

// The cell under the title, or the empty text when the table has no such column.
std::string Cell(const RecipientTable& table, size_t row, std::string_view title) {
    // Columns are found by title, so the checks hold whatever the column order. A column the table
    // left out reads as empty, the same as an empty cell.
    for (size_t column = 0; column < table.header.size(); ++column)
        if (table.header[column] == title) return table.Cell(row, column);
    return {};
}

// One card as a row: address, name, first and last name, company, street, town, postal
// code, country.
using Row = std::vector<std::string>;
// Always gives nine cells in the order of the titles below, so rows from different files compare
// cell by cell.
Row RowOf(const RecipientTable& table, size_t row) {
    Row cells;
    for (std::string_view title : {"Email", "RecipientName", "First Name", "Last Name", "Company", "Street",
                                   "Town", "Postal Code", "Country"})
        cells.push_back(Cell(table, row, title));
    return cells;
}

TEST(VCardTable, ReadsTheExportsOfAddressBooksCardByCard) {
    struct Case {
        const char* file;
        std::vector<Row> rows;
    } cases[] = {
        {"evolution.vcf",
         {{"anna@example.org", "Anna Miller", "Anna", "Miller", "", "8 Rose Street", "Millbrook", "MB2 4RT",
           "United Kingdom"},
          {"carla@example.org", "Carla Jiménez", "Carla", "Jiménez", "", "Calle Mayor 12, 2º", "Madrid", "28013",
           "España"},
          {"", "Grandpa Joe", "Joe", "", "", "", "", "", ""}}},
        {"outlook_android21.vcf",
         {{"carla@example.org", "Carla Jiménez", "Carla", "Jiménez", "Café €uro S.L.", "Calle Mayor 12, 2º",
           "Madrid", "28013", "España"},
          {"juergen@example.de", "Jürgen Müller", "Jürgen", "Müller", "",
           "Große Hauptstraße 1, Hinterhaus, zweiter Stock links", "München", "80331", "Deutschland"}}},
        {"apple.vcf",
         {{"bruno@example.org", "Bruno Keller", "Bruno", "Keller", "Keller Holzbau AG",
           "Lindenweg 3, Postfach 12", "Seedorf", "6462", "Schweiz"}}},
        {"vcard40.vcf",
         {{"dmitri@example.net", "Дмитрий Иванов", "Дмитрий", "Иванов", "", "Ulitsa Lenina 5", "Moscow",
           "101000", "Russia"}}},
    };
    for (const auto& c : cases) {
        std::string bytes = ContactFile(c.file);
        // Each file must be recognised both by IsVCard and by the general format detection before
        // it goes through ReadRecipientTable, the reader for any list.
        ASSERT_TRUE(IsVCard(bytes)) << c.file;
        ASSERT_EQ(DetectRecipientListFormat(bytes), RecipientListFormat::VCard) << c.file;
        RecipientTable table = ReadRecipientTable(bytes);
        EXPECT_EQ(table.layout.format, RecipientListFormat::VCard);
        // addressColumn must point at the Email column for every file.
        EXPECT_EQ(table.header[table.addressColumn], "Email") << c.file;
        // Every card counts, including one without an address, such as Grandpa Joe in
        // evolution.vcf.
        ASSERT_EQ(table.rows.size(), c.rows.size()) << c.file;
        for (size_t row = 0; row < c.rows.size(); ++row) EXPECT_EQ(RowOf(table, row), c.rows[row]) << c.file;
    }
}

TEST(VCardTable, ColumnsEmptyOnEveryCardAreLeftOut) {
    RecipientTable apple = ReadVCardTable(ContactFile("apple.vcf"));
    // Apple's card has no title or middle name, so those columns are absent; State is present,
    // which shows the card fills it.
    EXPECT_EQ(apple.header, (std::vector<std::string>{"Email", "RecipientName", "First Name", "Last Name",
                                                      "Company", "Street", "Town", "State", "Postal Code",
                                                      "Country"}));
    RecipientTable russian = ReadVCardTable(ContactFile("vcard40.vcf"));
    EXPECT_EQ(Cell(russian, 0, "Title"), "Dr.");
    EXPECT_EQ(Cell(russian, 0, "Middle Name"), "Сергеевич");
    // Even a card with no properties gives one row, and Email and RecipientName stay as columns
    // when empty.
    RecipientTable bare = ReadVCardTable("BEGIN:VCARD\nEND:VCARD\n");
    EXPECT_EQ(bare.header, (std::vector<std::string>{"Email", "RecipientName"}));
    EXPECT_EQ(bare.rows, (std::vector<std::vector<std::string>>{{"", ""}}));
}

// Small cards that each show one rule: which address is preferred, how values are decoded,
// and what a damaged file still gives.
TEST(VCardTable, PreferenceDecodingAndDamagedCards) {
    // These are UTF-16LE bytes after the FF FE byte-order mark: each ASCII letter is followed by a
    // zero byte, and "\xE9\0" is é. The keyword is in lower case.
    static const char kUtf16[] = "\xFF\xFE" "b\0e\0g\0i\0n\0:\0v\0c\0a\0r\0d\0\n\0F\0N\0:\0\xE9\0\n\0";
    struct Case {
        const char* what;
        std::string bytes;
        // Only two cells per card are compared: the address and RecipientName.
        std::vector<Row> rows;  // address and name of each card
    } cases[] = {
        {"the lowest PREF wins over an earlier higher one",
         "BEGIN:VCARD\r\nEMAIL;PREF=50:a@x\r\nEMAIL;PREF=3:b@x\r\nEMAIL;PREF=7:c@x\r\nEND:VCARD\r\n",
         {{"b@x", ""}}},
        {"TYPE=pref in quotes and in a list",
         "BEGIN:VCARD\nEMAIL:a@x\nEMAIL;TYPE=\"home,PREF\":b@x\nEND:VCARD\n",
         {{"b@x", ""}}},
        {"an empty preferred address gives way to a filled one",
         "BEGIN:VCARD\nEMAIL;PREF=1:\nEMAIL: a@x \nEND:VCARD\n",
         {{"a@x", ""}}},
        {"the name from its parts when FN is missing, else the company",
         "BEGIN:VCARD\nN:Keller;Bruno;;Herr;\nEND:VCARD\nBEGIN:VCARD\nORG:ACME\\; Sons;Sales\nEND:VCARD\n",
         {{"", "Herr Bruno Keller"}, {"", "ACME; Sons"}}},
        {"escapes, and a backslash before anything else stays",
         "BEGIN:VCARD\nFN:A\\,B\\;C\\\\D\\nE\\x\nEND:VCARD\n",
         {{"", "A,B;C\\D, E\\x"}}},
        {"folding with a tab, LF and CR line ends",
         "BEGIN:VCARD\rFN:Ann\r\tMiller\rEMAIL:an\n n@x\nEND:VCARD",
         {{"ann@x", "AnnMiller"}}},
        {"quoted-printable soft breaks, lower-case hex, a stray = and CHARSET in another case",
         "BEGIN:VCARD\r\nFN;QUOTED-PRINTABLE;CHARSET=iso-8859-1:Ren=e9 =\r\nDupont =ZZ=\r\nEND:VCARD\r\n",
         {{"", "René Dupont =ZZ"}}},
        {"a base64 value",
         "BEGIN:VCARD\nFN;ENCODING=b;CHARSET=UTF-8:SsO8cmdlbg==\nEND:VCARD\n",
         {{"", "Jürgen"}}},
        {"Windows-1252 bytes without a charset",
         "BEGIN:VCARD\nFN:Ren\xE9 \x80\nEND:VCARD\n",
         {{"", "René €"}}},
        {"a charset iconv does not know",
         "BEGIN:VCARD\nFN;CHARSET=X-NO-SUCH:Ren\xE9\nEND:VCARD\n",
         {{"", "René"}}},
        {"a card inside a card (vCard 2.1 AGENT) leaves the outer card its own values",
         "BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nFN:Agent\nEMAIL:agent@x\nEND:VCARD\nFN:Boss\nEMAIL:boss@x\nEND:"
         "VCARD\n",
         {{"boss@x", "Boss"}}},
        {"a card cut short by the end of the file, END without BEGIN, lines outside cards",
         "EMAIL:stray@x\nEND:VCARD\nBEGIN:VCARD\nFN:Last\nEMAIL:last@x",
         {{"last@x", "Last"}}},
        {"control characters become blanks, lines without a colon and unclosed quotes are skipped",
         std::string("BEGIN:VCARD\nFN:A\x01" "B\n/9j/4AAQSkZJRgABAQAAAQAB\nEMAIL;X=\"open:a@x\nEND:VCARD\n"),
         {{"", "A B"}}},
        {"an upper/lower-case mix and a BOM before UTF-16",
         std::string(kUtf16, sizeof kUtf16 - 1),
         {{"", "é"}}},
    };
    for (const auto& c : cases) {
        // The case that begins with a stray EMAIL line is not a vCard by IsVCard's rule, yet
        // ReadVCardTable still reads the complete card that comes after it.
        ASSERT_TRUE(IsVCard(c.bytes) || c.bytes.starts_with("EMAIL")) << c.what;
        // sizeof kUtf16 - 1 leaves out the literal's closing NUL, while the zero bytes inside the
        // string are kept.
        RecipientTable table = ReadVCardTable(c.bytes);
        std::vector<Row> rows;
        for (size_t row = 0; row < table.rows.size(); ++row)
            rows.push_back({Cell(table, row, "Email"), Cell(table, row, "RecipientName")});
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

TEST(VCardTable, OnlyAFileThatBeginsWithACardIsOne) {
    struct Case {
        std::string bytes;
        bool vCard;
    } cases[] = {
        {"\xEF\xBB\xBF\r\n\r\n  begin:vcard  \r\n", true},
        {"BEGIN:VCARD", true},
        {"Email,Name\nBEGIN:VCARD,x\n", false},
        {"anna@example.org\nBEGIN:VCARD\n", false},
        {"BEGIN:VCALENDAR\n", false},
        {"", false},
    };
    // A leading byte-order mark, blank lines and surrounding spaces are skipped, and case is
    // ignored. A BEGIN:VCARD that comes after other content does not count.
    for (const auto& c : cases) EXPECT_EQ(IsVCard(c.bytes), c.vCard) << c.bytes;
    // The check goes by extension and ignores its case: "vcf" as a file stem does not count.
    EXPECT_TRUE(IsVCardFileName("/home/anna/Contacts.VCF"));
    EXPECT_FALSE(IsVCardFileName("/home/anna/vcf.csv"));
    EXPECT_THROW(ReadVCardTable("Email\nanna@example.org\n"), RecipientListError);
    // A .vcf name whose content is not a card is refused. A .csv name with the same content
    // passes, and so does a .vcf name with card content.
    EXPECT_THROW(CheckContactFileName("db/friends.vcf", "Email\nanna@example.org\n"), RecipientListError);
    EXPECT_NO_THROW(CheckContactFileName("db/friends.csv", "Email\nanna@example.org\n"));
    EXPECT_NO_THROW(CheckContactFileName("db/friends.vcf", "BEGIN:VCARD\n"));
}

TEST(VCardTable, IsNeverWrittenBackAsATable) {
    RecipientTable table = ReadRecipientTable(ContactFile("apple.vcf"));
    // A table read from a vCard cannot be saved back, so writing it throws.
    EXPECT_THROW(WriteRecipientTable(table), RecipientListError);
}

// A delivered template's boxes as the window shows them: their tags and label captions.
struct TemplateBoxes {
    // Holds a delivered template's companion list, the charset its bytes are in, and the caption
    // of every entry box, with captions converted to UTF-8.
    SubstitutionList substitutions;
    Charset charset;
    std::vector<EntryCaption> captions;

    explicit TemplateBoxes(const std::string& name) {
        // value() throws when the template's .ini is missing, which fails the test at once.
        std::string companion = ReadFileBytes(std::string(QUILLORY_DATA_DIR) + "/templates/" + name + ".ini").value();
        substitutions.LoadFromBytes(companion);
        charset = DetectTextCharset(companion);
        // Tags are taken page by page; each caption's key is the tag minus kEntryTagOffset,
        // written as decimal text.
        for (int page = 0; page < kEntryPageCount; ++page)
            for (int tag : EntryTagsOfPage(page))
                captions.push_back({tag, ToUtf8(substitutions.Lookup(std::to_string(tag - kEntryTagOffset)), charset)});
    }
};

TEST(VCardTable, FillsTheNameAndAddressBoxesOfTheDeliveredTemplatesAndKeepsCardsWithoutAnAddress) {
    struct Case {
        const char* name;
        // The values differ between templates: the English templates put the town before the
        // postal code and the French one the other way round, and ENBusiness uses other tags.
        std::map<int, std::string> values;  // Carla's
    } cases[] = {
        {"ENBirthday",
         {{1101, "Carla Jiménez"}, {1102, "Calle Mayor 12, 2º"}, {1103, "Madrid 28013"}, {1104, "España"}}},
        {"FRBirthday",
         {{1101, "Carla Jiménez"}, {1102, "Calle Mayor 12, 2º"}, {1103, "28013 Madrid"}, {1104, "España"}}},
        {"ENBusiness",
         {{1102, "Carla Jiménez"}, {1104, "Calle Mayor 12, 2º"}, {1105, "Madrid 28013"}, {1106, "España"}}},
    };
    for (const auto& c : cases) {
        TemplateBoxes boxes(c.name);
        // The captions are matched to the card columns to decide which column fills which box;
        // charset is used to read the companion's text.
        RecipientListContents contents = ReadRecipientListContents(ContactFile("evolution.vcf"), boxes.captions,
                                                                   boxes.substitutions, boxes.charset);
        ASSERT_TRUE(contents.table);
        ASSERT_EQ(contents.recipients.size(), 3u);
        EXPECT_EQ(contents.recipients[1].address, "carla@example.org");
        std::map<int, std::string> values;
        // Only filled boxes are compared, so boxes that no column fills are ignored.
        for (const auto& [tag, value] : RecipientValues(*contents.table, 1, contents.columns))
            if (!value.empty()) values[tag] = value;
        EXPECT_EQ(values, c.values) << c.name;
        // Grandpa Joe has no address but is still kept as a recipient with an empty address.
        EXPECT_EQ(contents.recipients[2].address, "") << c.name;
    }
}

}  // namespace
}  // namespace quillory
