// The check before a list is sent, over real list bytes and picture files on disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/recipient_list.h"
#include "mail/letter_message.h"
#include "mail/message_writer.h"
#include "mail/send_error.h"
#include "mail/picture_files.h"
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
        SendCheckRequest request{recipients, kTemplate, substitutions, boxes, Charset::Utf8, table, columns,
                                 Pictures()};
        return CheckBeforeSending(request);
    }

    // What the send is told about pictures, for the check and the send alike.
    PicturePolicy Pictures() const {
        PicturePolicy policy;
        policy.templateFolder = dir.Path("");
        policy.decodesAsPicture = [](std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); };
        return policy;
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
        "The picture " + letter.dir.Path("missing.jpg") + " cannot be read: no letter would be sent.",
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

// A recipient's own cell may name a picture, and the picture may name a device, a pipe, a file too large to send or nothing at all. The check names it at once,
// without reading a device or waiting on a pipe, and says what the send then does: the
// send leaves out exactly the pictures the check names, for the same reason.
TEST(SendCheck, PicturesTheSendWouldLeaveOutAreNamedForTheSameReasonWithoutReadingThem) {
    Letter letter;
    const std::string fifo = letter.dir.Path("pipe.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = letter.dir.Path("huge.jpg");
    std::filesystem::resize_file(letter.dir.Write("huge.jpg", "\xFF\xD8\xFF"), kLargestPictureBytes + 1);
    std::filesystem::create_directories(letter.dir.Path("folder.jpg"));
    letter.boxes.entries.SetText(1104, "Norway");
    constexpr const char* kWithout = "that letter would go without it.";
    struct Case {
        std::string src, path, reason, outcome;
    } cases[] = {
        {fifo, fifo, "is not a file but a device or a pipe", kWithout},
        {"/dev/zero", "/dev/zero", "lies outside the template's folder", kWithout},
        {big, big, "is larger than 15 MB", kWithout},
        {"folder.jpg", letter.dir.Path("folder.jpg"), "is a folder, not a picture", kWithout},
        {letter.dir.Write("notes.jpg", "shopping list"), letter.dir.Path("notes.jpg"), "is not a picture", kWithout},
        {"x", letter.dir.Path("x"), "cannot be read", "that letter would not be sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        const std::string tag = "<img src=\"" + c.src + "\">";
        std::vector<std::string> findings =
            letter.Check({{"ann@example.org", {}, "row 1"}, {"bo@example.org", {{1101, "Bo " + tag}}, "row 2"}});
        EXPECT_EQ(findings, (std::vector<std::string>{(c.reason == "is not a picture" ? "The file " : "The picture ") +
                                                      c.path + " (named by row 2) " + c.reason + ": " + c.outcome}));
        // The send does what the check said.
        LetterMessageRequest request{"bo@example.org", "me@example.org", "", "", "utf-8", {}, letter.Pictures()};
        LetterMessage message = ComposeLetterMessage(request, "<p>Bo</p>" + tag);
        if (c.outcome == kWithout) {
            EXPECT_TRUE(message.pictures.empty());
            EXPECT_EQ(message.leftOut, (std::vector<LeftOutPicture>{{c.path, c.reason}}));
            EXPECT_NO_THROW(WriteMessage(message, 0));
        } else {
            EXPECT_TRUE(message.leftOut.empty());
            EXPECT_THROW(WriteMessage(message, 0), SendError);
        }
    }
    // A pipe in a picture slot is never read either.
    letter.boxes.pictures[2] = {fifo, 0, 0};
    EXPECT_EQ(letter.Check({{"ann@example.org", {}, "line 1"}}),
              (std::vector<std::string>{"The picture " + fifo +
                                        " is not a file but a device or a pipe: the letters would go without it."}));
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
