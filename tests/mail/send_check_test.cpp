// The check before a list is sent, over real list bytes and picture files on disk.
#include <gtest/gtest.h>

#include "engine/recipient_list.h"
#include "mail/send_check.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

constexpr std::string_view kTemplate =
    "<p><!-- Name -->, <!-- Town --> <!-- Country --></p>"
    "<img src=\"IMG1\" width=\"0\" height=\"0\"><img src=\"IMG2\" width=\"0\" height=\"0\">"
    "<img src=\"IMG3\" width=\"0\" height=\"0\"><p><!-- Signature --></p>";

struct Letter {
    testing::TempDir dir;
    SubstitutionList substitutions;
    LetterInputs boxes;
    std::string jpeg = dir.Write("photo.jpg", "\xFF\xD8\xFF\xE0 a picture");

    Letter() {
        substitutions.LoadFromBytes("Name=101\r\nTown=103\r\nCountry=104\r\nSignature=302\r\n");
        boxes.entries.SetText(1101, "Box name");
        boxes.entries.SetText(1103, "Box town");
        boxes.entries.SetText(1302, "Kate");
        boxes.pictures[0] = {jpeg, 40, 30};
        boxes.pictures[1] = {jpeg, 40, 30};
    }

    std::vector<std::string> Check(const std::vector<Recipient>& recipients,
                                   const RecipientTable* table = nullptr,
                                   const ColumnMatch* columns = nullptr) const {
        SendCheckRequest request{recipients,
                                 kTemplate,
                                 substitutions,
                                 boxes,
                                 Charset::Utf8,
                                 table,
                                 columns,
                                 {},
                                 [](std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); }};
        return CheckBeforeSending(request);
    }
};

TEST(SendCheck, ListsEverythingThatWouldGoWrongOnce) {
    Letter letter;
    letter.boxes.pictures[1] = {letter.dir.Path("missing.jpg"), 0, 0};
    letter.boxes.pictures[2] = {letter.dir.Write("notes.jpg", "shopping list"), 0, 0};
    RecipientTable table = ReadRecipientTable(
        "Email,Name,Town,Notes\r\n"
        "anna@example.org,Anna,Oslo,\r\n"
        ",Bruno,Bergen,\r\n"
        "anna(at)example.org,Chlo\u00E9,Paris,\r\n"
        "ANNA@example.org,Dora,  ,x,extra\r\n");
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    std::vector<std::string> expected = {
        "1 recipient has no address: row 2.",
        "1 address is not an e-mail address: \"anna(at)example.org\" (row 3).",
        "anna@example.org is listed 2 times (row 1 and row 4): that person would get 2 letters.",
        "The field \"Town\" (column \"Town\") is empty for 1 recipient: ANNA@example.org (row 4).",
        "The field \"Country\" is empty in every letter: the list has no column for it and its entry box is "
        "empty.",
        "The picture " + letter.dir.Path("missing.jpg") + " cannot be read: the letters would go without it.",
        "The file " + letter.dir.Path("notes.jpg") + " is not a picture: the letters would go without it.",
        "The header names 4 columns, but row 4 has more fields: a value with a comma that is not in quotes "
        "may "
        "have moved the values after it into the wrong columns.",
        "The column \"Notes\" fills no entry box of this template.",
    };
    EXPECT_EQ(letter.Check(TableRecipients(table, columns), &table, &columns), expected);
}

TEST(SendCheck, AGoodListHasNoFindings) {
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    RecipientTable table = ReadRecipientTable(
        "To,Name\n\"\"\"Berg, Anna\"\" <anna@example.org>\",Anna\nbruno@example.org,Bruno\n");
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    EXPECT_EQ(letter.Check(TableRecipients(table, columns), &table, &columns), std::vector<std::string>{});
}

TEST(SendCheck, OneAddressALineListsAndLongListsOfFindings) {
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    std::string lines = "a@example.org\r\n\r\n";
    for (int i = 0; i < 8; ++i) lines += "x" + std::to_string(i) + "\r\n";
    EXPECT_EQ(letter.Check(LineRecipients(ReadRecipientList(lines))),
              (std::vector<std::string>{
                  "1 recipient has no address: line 2.",
                  "8 addresses are not an e-mail address: \"x0\" (line 3), \"x1\" (line 4), \"x2\" (line 5), "
                  "\"x3\" (line 6), \"x4\" (line 7) and 3 more.",
              }));
    EXPECT_EQ(letter.Check({}),
              std::vector<std::string>{"The list has no recipients: nothing would be sent."});
}

TEST(SendCheck, UsableAddresses) {
    for (const char* good :
         {"anna@example.org", "Anna Berg <anna@example.org>", "\"Berg, Anna\" <anna@example.org>"})
        EXPECT_TRUE(IsUsableAddress(good)) << good;
    for (const char* bad :
         {"anna", "anna@", "@example.org", "<>", "anna@example.org\r\nRCPT TO:<x@example.org>"})
        EXPECT_FALSE(IsUsableAddress(bad)) << bad;
}

}  // namespace
}  // namespace quillory::mail
