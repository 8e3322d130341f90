// Recipient tables read from exports of real address books and from hand-made lists,
// and written back byte for byte.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "engine/recipient_table.h"

using namespace std::string_literals;

namespace quillory {
namespace {

std::string Fixture(const std::string& name) {
    auto bytes = ReadFileBytes(std::string(QUILLORY_RECIPIENT_LISTS) + "/" + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

size_t ColumnNamed(const RecipientTable& table, std::string_view name) {
    for (size_t column = 0; column < table.header.size(); ++column)
        if (table.header[column] == name) return column;
    ADD_FAILURE() << "no column " << name;
    return 0;
}

TEST(RecipientTable, ReadsTheExportsAndListsAsTheirWritersMeantThem) {
    struct Case {
        const char* file;
        RecipientListFormat format;
        const char* charset;
        const char* addressHeader;
        std::vector<std::string> addresses;
        const char* column;  // one cell that shows the reading was right
        size_t row;
        const char* value;
        char delimiter = ',';
        AddressColumnFound found = AddressColumnFound::ByTitle;
    } cases[] = {
        {"thunderbird.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "Primary Email",
         {"anna.berglund@example.org", "bruno.keller@example.net", "chloe.durand@example.fr"},
         "Notes",
         2,
         "Met at the \"Spring fair\""},
        {"google.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "E-mail 1 - Value",
         {"dora@example.org", "emile.roux@example.fr"},
         "Address 1 - Formatted",
         0,
         "4 Quay Lane\nPortlow PL1 9ZZ\nUnited Kingdom"},
        {"outlook.csv",
         RecipientListFormat::Csv,
         "windows-1252",
         "E-mail Address",
         {"greta.mueller@example.com", "hugo.pena@example.com"},
         "Notes",
         1,
         "Costs: 40 \u20AC"},
        {"windows1252.csv",
         RecipientListFormat::Csv,
         "windows-1252",
         "E-mail",
         {"ines@example.org", "joao@example.org"},
         "Salutation",
         0,
         "Ch\u00E8re In\u00E8s, bonjour"},
        {"line_breaks.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "Email",
         {"kate@example.org", "leo@example.org", "mia@example.org"},
         "Street",
         1,
         "14 Elm Row\r\nSecond floor"},
        {"tab_separated.txt",
         RecipientListFormat::TabSeparated,
         "utf-8",
         "Mail",
         {"nora@example.org", "oscar@example.org"},
         "City",
         1,
         "Ash, Upper",
         '\t'},
        // Contacts with a phone number only have no address; their rows stay recipients
        // that the check before sending names.
        {"google_phone_only.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "E-mail 1 - Value",
         {"ruth.okafor@example.org", "", "tomas@example.net"},
         "Address 1 - Formatted",
         2,
         "Rose Street 1\nBudapest"},
        {"outlook_german.csv",
         RecipientListFormat::Csv,
         "windows-1252",
         "E-Mail-Adresse",
         {"greta.mueller@example.de", "juergen.weiss@example.de"},
         "Notizen",
         0,
         "Rabatt 5 %, bitte \u201EFr\u00FChjahr\u201C erw\u00E4hnen"},
        {"thunderbird_german.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "Prim\u00E4re E-Mail-Adresse",
         {"lena.schroeder@example.de", "paul@example.com"},
         "Notizen",
         0,
         "Mag Briefe, keine Anrufe"},
        // The notes above LinkedIn's header are no recipients.
        {"linkedin.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "Email Address",
         {"aiko.tanaka@example.jp", "", "carmen.ruiz@example.es"},
         "Company",
         0,
         "Tanaka, Ito & Partners"},
        {"european_semicolon.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "E-Mail",
         {"greta@example.de", "jean.dupont@example.fr", "marco.rossi@example.it"},
         "Name",
         1,
         "Dupont; Jean",
         ';'},
        // No title names the addresses: the one column whose cells are addresses does.
        {"unknown_title.csv",
         RecipientListFormat::Csv,
         "utf-8",
         "Courriel pro",
         {"claire.martin@example.fr", "", "Chlo\u00E9 Petit <chloe@example.fr>"},
         "Ville",
         1,
         "Rennes",
         ',',
         AddressColumnFound::ByContent},
        {"shift_jis.csv",
         RecipientListFormat::Csv,
         "cp932",
         "\u96FB\u5B50\u30E1\u30FC\u30EB \u30A2\u30C9\u30EC\u30B9",
         {"taro.yamada@example.jp", "hanako.sato@example.jp"},
         "\u4F1A\u793E\u540D",
         0,
         "\u5C71\u7530\u5546\u5E97"},
        {"windows1252_unassigned.csv",
         RecipientListFormat::Csv,
         "windows-1252",
         "E-mail",
         {"ines@example.org", "joao@example.org"},
         "Company",
         0,
         "Caf\u00E9 \u0081Lune"},
        // A cell that begins with a quote it does not close at its end keeps the quote
        // and ends at the tab; a cell quoted whole is read as spreadsheets write it.
        {"tab_quotes.txt",
         RecipientListFormat::TabSeparated,
         "utf-8",
         "Email",
         {"ann@example.org", "ben@example.org", "cat@example.org"},
         "Name",
         0,
         "\"Bob\" Smith",
         '\t'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = Fixture(c.file);
        ASSERT_EQ(DetectRecipientListFormat(bytes), c.format);
        RecipientTable table = ReadRecipientTable(bytes);
        EXPECT_EQ(table.layout.format, c.format);
        EXPECT_EQ(table.layout.charset.Name(), c.charset);
        EXPECT_EQ(table.layout.delimiter, c.delimiter);
        EXPECT_EQ(table.AddressColumnTitle(), c.addressHeader);
        EXPECT_EQ(table.addressFound, c.found);
        EXPECT_TRUE(table.doubts.empty());
        std::vector<std::string> addresses;
        for (size_t row = 0; row < table.rows.size(); ++row) addresses.push_back(table.Address(row));
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(table.Cell(c.row, ColumnNamed(table, c.column)), c.value);
    }
}

TEST(RecipientTable, WritesAListBackAsItWasWritten) {
    // Quoting (also without need), Outlook's bare empty fields, line ends, blank lines,
    // a preamble, charset, byte-order mark, Thunderbird's trailing comma, bytes that
    // Windows-1252 leaves unassigned and a missing final line end all survive a read and
    // a write unchanged.
    for (const char* file :
         {"thunderbird.csv", "google.csv", "outlook.csv", "windows1252.csv", "tab_separated.txt",
          "unicode_text.txt", "line_breaks.csv", "google_phone_only.csv", "outlook_german.csv",
          "thunderbird_german.csv", "linkedin.csv", "european_semicolon.csv", "unknown_title.csv",
          "shift_jis.csv", "windows1252_unassigned.csv", "tab_quotes.txt"}) {
        SCOPED_TRACE(file);
        std::string bytes = Fixture(file);
        EXPECT_EQ(WriteRecipientTable(ReadRecipientTable(bytes)), bytes);
    }
    std::string blankLines = "Email,Name\r\n\r\na@example.org,\"Ann\"\r\n\r\n\r\nb@example.org,Ben\r\n\r\n";
    EXPECT_EQ(WriteRecipientTable(ReadRecipientTable(blankLines)), blankLines);
}

// Only an edited row is written anew, in the style of the row before it; every other
// row keeps its bytes.
TEST(RecipientTable, OnlyEditedRowsAreWrittenAnewInTheirNeighboursStyle) {
    struct Case {
        const char* file;
        size_t row;
        const char* column;
        std::string value;
        std::string before;  // the edited row's bytes in the file, with its line end
        std::string after;
    } cases[] = {
        // Outlook quotes every value and leaves empty fields bare.
        {"outlook_german.csv", 1, "Notizen", "Neu: 5 \u20AC",
         "\"Herr\",\"J\xFCrgen\",,\"Wei\xDF\",,,,,,\"D\xFCsseldorf\",,\"Deutschland\",,\"0170 0000000\",\"0.0.00\",,"
         "\"juergen.weiss@example.de\",\"SMTP\",\"J\xFCrgen Wei\xDF (juergen.weiss@example.de)\",\"jw@example.com\",,"
         "\"Normal\",\"Normal\"\r\n",
         "\"Herr\",\"J\xFCrgen\",,\"Wei\xDF\",,,,,,\"D\xFCsseldorf\",,\"Deutschland\",,\"0170 0000000\",\"0.0.00\",,"
         "\"juergen.weiss@example.de\",\"SMTP\",\"J\xFCrgen Wei\xDF (juergen.weiss@example.de)\",\"jw@example.com\","
         "\"Neu: 5 \x80\",\"Normal\",\"Normal\"\r\n"},
        // Bytes Windows-1252 leaves unassigned stay in the row that was not edited and in
        // the cells of the edited row that were not.
        {"windows1252_unassigned.csv", 1, "Note", "adi\u00F3s",
         "joao@example.org,Jo\xE3o Mendes,\x8D\x8F\x90,ol\xE1\r\n",
         "joao@example.org,Jo\xE3o Mendes,\x8D\x8F\x90,adi\xF3s\r\n"},
        {"european_semicolon.csv", 0, "Betrag", "13,50",
         "M\xC3\xBCller, Greta;greta@example.de;K\xC3\xB6ln;12,50\r\n",
         "M\xC3\xBCller, Greta;greta@example.de;K\xC3\xB6ln;13,50\r\n"},
        // A tab-separated value that begins with a quote is quoted when written anew.
        {"tab_quotes.txt", 1, "Name", "\"Ben\" Adams",
         "Ben Adams\tben@example.org\t\"Quoted, whole\"\r\n",
         "\"\"\"Ben\"\" Adams\"\tben@example.org\tQuoted, whole\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = Fixture(c.file);
        ASSERT_NE(bytes.find(c.before), std::string::npos);
        RecipientTable table = ReadRecipientTable(bytes);
        table.rows[c.row][ColumnNamed(table, c.column)] = c.value;
        table.rowTexts[c.row].clear();
        std::string expected = bytes;
        expected.replace(expected.find(c.before), c.before.size(), c.after);
        EXPECT_EQ(WriteRecipientTable(table), expected);
    }
}

TEST(RecipientTable, EditedCellsAreQuotedWhereTheyNeedItAndKeepTheCharset) {
    RecipientTable table = ReadRecipientTable(Fixture("windows1252.csv"));
    table.rows[1][1] = "Jo\u00E3o \"Jo\" Mendes, Jr.";
    table.rows.push_back({""});  // a row of one empty field must not become an empty line
    std::string written = WriteRecipientTable(table);
    EXPECT_NE(written.find("\"Jo\xE3o \"\"Jo\"\" Mendes, Jr.\""), std::string::npos) << written;
    RecipientTable again = ReadRecipientTable(written);
    EXPECT_EQ(again.layout.charset, Charset::Windows1252);
    EXPECT_EQ(again.rows, table.rows);

    // A character Windows-1252 lacks is refused, naming the cell, rather than saved as "?".
    table.rows[0][1] = "\u0141ukasz";
    table.rowTexts.assign(table.rows.size(), "");
    try {
        WriteRecipientTable(table);
        ADD_FAILURE() << "no error";
    } catch (const RecipientListError& error) {
        EXPECT_STREQ(
            error.what(),
            "Row 1, column \"Recipient\u2019s name\": \"\u0141ukasz\" has characters that windows-1252, the "
            "character set of this list, cannot store. Change them before saving.");
    }
}

TEST(RecipientTable, ToldApartFromAOneAddressALineList) {
    struct Case {
        std::string bytes;
        RecipientListFormat format;
    } cases[] = {
        {"anna@example.org\r\nbruno@example.org\r\n", RecipientListFormat::AddressLines},
        {"\"Miller, Kate\" <kate@example.org>\r\n", RecipientListFormat::AddressLines},
        {"Kate Miller <kate@example.org>, leo@example.org\n", RecipientListFormat::AddressLines},
        {"\r\nanna@example.org\r\n", RecipientListFormat::AddressLines},
        {"", RecipientListFormat::AddressLines},
        {"Email\nanna@example.org\n", RecipientListFormat::Csv},
        {" e-MAIL ,Name\n", RecipientListFormat::Csv},
        {"\xEF\xBB\xBFName,To\n", RecipientListFormat::Csv},
        {"\"Name\t1\",Mail\n", RecipientListFormat::Csv},
        {"Name\tE-mail Address\n", RecipientListFormat::TabSeparated},
        // Semicolons, as spreadsheets in European locales write CSV.
        {"Email;Name\r\nanna@example.org;Anna\r\n", RecipientListFormat::Csv},
        {"Nom;Pr\xC3\xA9nom;Adresse \xC3\xA9lectronique principale\r\nRoux;\xC3\x89mile;e@example.fr\r\n",
         RecipientListFormat::Csv},
        {"Nombre\tCorreo electr\xC3\xB3nico\n", RecipientListFormat::TabSeparated},
        {"Naam,E-mailadres\n", RecipientListFormat::Csv},
        {"Nome;Indirizzo E-mail\n", RecipientListFormat::Csv},
        {"\xE6\xB0\x8F\xE5\x90\x8D,\xE3\x83\xA1\xE3\x83\xBC\xE3\x83\xAB\xE3\x82\xA2\xE3\x83\x89\xE3\x83\xAC\xE3\x82\xB9\n",
         RecipientListFormat::Csv},
        // The title naming the address column decides the separator; the rows agree.
        {"Name,E-Mail;Town\nAnn,a@example.org;Ely\n", RecipientListFormat::Csv},
        {"Name;Town,Email\nAnn;Ely,a@example.org\n", RecipientListFormat::Csv},
        // A header after a preamble of notes; not after a line that is an address.
        {"Notes:\n\"Some, not all\"\n\nFirst Name,Email Address\n", RecipientListFormat::Csv},
        {"anna@example.org\nEmail\nbruno@example.org\n", RecipientListFormat::AddressLines},
        // One address a line, in UTF-16.
        {"\xFF\xFE" "a\0@\0x\0\r\0\n\0"s, RecipientListFormat::AddressLines},
        // Several columns and no address among them: a table whose address column has a
        // name we do not know, which reading refuses with a sentence.
        {"Name,Town\nAnna,Millbrook\n", RecipientListFormat::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectRecipientListFormat(c.bytes), c.format) << ::testing::PrintToString(c.bytes);
}

TEST(RecipientTable, BrokenListsAreRefusedWithTheLineToLookAt) {
    struct Case {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"Email,Name\na@example.org,\"Anna\nb@example.org,Bruno\n",
         "The quoted field that begins on line 2 of the recipient list never ends: its closing quote is "
         "missing."},
        {"Email,Name\na@example.org,Anna\nb@example.org,Bruno \"the bear\" Keller\n",
         "Line 3 of the recipient list has a quote inside a field that does not begin with one, or text "
         "after a closing quote. A field with quotes must be written in quotes, each quote doubled."},
        {"Name,Town\nAnna,Millbrook\n",
         "The recipient list has no address column: no column title names one (such as Email, E-mail "
         "Address or E-Mail-Adresse) and no column holds only addresses. Give the address column one of "
         "those titles in the header line."},
        {"Name,Work,Home\nAnna,a@example.org,anna@example.net\n",
         "Several columns of the recipient list hold addresses (\"Work\", \"Home\") and no column title says "
         "which one to send to. Give that column the title Email in the header line."},
    };
    for (const auto& c : cases) {
        try {
            ReadRecipientTable(c.bytes);
            ADD_FAILURE() << "no error for " << c.bytes;
        } catch (const RecipientListError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// A value in quotes that holds lines looking like rows is read as the quotes say, and
// the reading is doubted in a sentence that the check before sending shows.
TEST(RecipientTable, RowsSwallowedByAQuoteAreDoubted) {
    struct Case {
        const char* bytes;
        size_t rows;
        const char* doubt;  // empty: none
    } cases[] = {
        {"Email,Name,Note\r\na@example.org,Ann,\"Starts here\r\nb@example.org,Ben,ok\r\nc@example.org,Cat,end\"\r\n",
         1,
         "Row 1 runs over lines 2 to 4 of the list: a value in quotes holds lines that look like rows of "
         "their own, so a quote may be missing there. The people on those lines would get no letter."},
        {"Name\tEmail\tNote\nAnn\tann@example.org\t\"Call\nBen\tben@example.org\tlater\"\n", 1,
         "Row 1 runs over lines 2 to 3 of the list: a value in quotes holds lines that look like rows of "
         "their own, so a quote may be missing there. The people on those lines would get no letter."},
        // A quote that would make a row of too few fields is part of the value.
        {"Name\tEmail\tNote\n\"Ann\tann@example.org\tx\nBen\tben@example.org\t\"y\"\n", 2, ""},
        // Lines of an address in quotes are no rows.
        {"Email,Name,Street\na@example.org,Ann,\"Flat 2\n8 Harbour Road\"\n", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        RecipientTable table = ReadRecipientTable(c.bytes);
        EXPECT_EQ(table.rows.size(), c.rows);
        EXPECT_EQ(table.doubts, *c.doubt ? std::vector<std::string>{c.doubt} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace quillory
