// Recipient tables read from exports of real address books and from hand-made lists,
// and written back byte for byte.
#include <gtest/gtest.h>

#include "engine/file_io.h"
#include "engine/recipient_table.h"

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
         "Ash, Upper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = Fixture(c.file);
        ASSERT_EQ(DetectRecipientListFormat(bytes), c.format);
        RecipientTable table = ReadRecipientTable(bytes);
        EXPECT_EQ(table.layout.format, c.format);
        EXPECT_EQ(table.layout.charset.Name(), c.charset);
        EXPECT_EQ(table.header[table.addressColumn], c.addressHeader);
        std::vector<std::string> addresses;
        for (size_t row = 0; row < table.rows.size(); ++row) addresses.push_back(table.Address(row));
        EXPECT_EQ(addresses, c.addresses);
        EXPECT_EQ(table.Cell(c.row, ColumnNamed(table, c.column)), c.value);
    }
}

TEST(RecipientTable, WritesAListBackAsItWasWritten) {
    // Quoting, line ends, charset, byte-order mark, Thunderbird's trailing comma and a
    // missing final line end all survive a read and a write unchanged.
    for (const char* file : {"thunderbird.csv", "google.csv", "outlook.csv", "windows1252.csv",
                             "tab_separated.txt", "unicode_text.txt"}) {
        SCOPED_TRACE(file);
        std::string bytes = Fixture(file);
        EXPECT_EQ(WriteRecipientTable(ReadRecipientTable(bytes)), bytes);
    }
    // A field quoted without need comes back unquoted; the values stay the same.
    RecipientTable table = ReadRecipientTable(Fixture("line_breaks.csv"));
    RecipientTable again = ReadRecipientTable(WriteRecipientTable(table));
    EXPECT_EQ(again.header, table.header);
    EXPECT_EQ(again.rows, table.rows);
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
    try {
        WriteRecipientTable(table);
        ADD_FAILURE() << "no error";
    } catch (const RecipientListError& error) {
        EXPECT_STREQ(
            error.what(),
            "Row 1, column \"Recipient\u2019s name\": \"\u0141ukasz\" has characters that windows-1252 "
            "cannot store. Save the list as UTF-8 instead.");
    }
}

TEST(RecipientTable, ToldApartFromAOneAddressALineList) {
    struct Case {
        const char* bytes;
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
        // Several columns and no address among them: a table whose address column has a
        // name we do not know, which reading refuses with a sentence.
        {"Name,Town\nAnna,Millbrook\n", RecipientListFormat::Csv},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectRecipientListFormat(c.bytes), c.format) << c.bytes;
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
         "The recipient list has no address column. Name it in the first line with one of: Email, E-mail, "
         "Mail, To, Primary Email, E-mail 1 - Value, E-mail Address."},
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

}  // namespace
}  // namespace quillory
