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

// The template uses the fields Name, Town, Country and Signature and three pictures, which the
// tests fill from the picture slots of the boxes.
constexpr std::string_view kTemplate =
    "<p><!-- Name -->, <!-- Town --> <!-- Country --></p>"
    "<img src=\"IMG1\" width=\"0\" height=\"0\"><img src=\"IMG2\" width=\"0\" height=\"0\">"
    "<img src=\"IMG3\" width=\"0\" height=\"0\"><p><!-- Signature --></p>";

// Shared setup for the checks: a temporary folder, the substitution list, the boxes and a small
// file that passes the picture test of Pictures().
struct Letter {
    testing::TempDir dir;
    SubstitutionList substitutions;
    LetterInputs boxes;
    // Declared after dir, so the folder exists when this initializer writes into it; reordering
    // the members would write through an unmade TempDir.
    std::string jpeg = dir.Write("photo.jpg", "\xFF\xD8\xFF\xE0 a picture");

    // The boxes for Name (1101), Town (1103) and Signature (1302) are filled, but the Country box
    // 1104 is not; tests that expect no findings set it themselves. Slots 0 and 1 hold the same
    // readable picture at 40 by 30, and slot 2 stays empty.
    Letter() {
        substitutions.LoadFromBytes("Name=101\r\nTown=103\r\nCountry=104\r\nSignature=302\r\n");
        boxes.entries.SetText(1101, "Box name");
        boxes.entries.SetText(1103, "Box town");
        boxes.entries.SetText(1302, "Kate");
        boxes.pictures[0] = {jpeg, 40, 30};
        boxes.pictures[1] = {jpeg, 40, 30};
    }

    // table and columns stay null for lists that are not tables; progress is passed on so a test
    // can watch or cancel the check.
    SendCheckResult Result(const std::vector<Recipient>& recipients, const RecipientTable* table = nullptr,
                           const ColumnMatch* columns = nullptr, SendCheckProgress* progress = nullptr) const {
        // The captions passed here are this fixture's member, not the local captions the tests
        // hand to MatchColumns.
        SendCheckRequest request{recipients, kTemplate, substitutions, boxes,   Charset::Utf8,
                                 table,      columns,   Pictures(),    &captions, progress};
        return CheckBeforeSending(request);
    }
    // The sentences the check's window shows first.
    std::vector<std::string> Check(const std::vector<Recipient>& recipients,
                                   const RecipientTable* table = nullptr,
                                   const ColumnMatch* columns = nullptr) const {
        std::vector<std::string> summaries;
        for (const SendCheckFinding& finding : Result(recipients, table, columns).findings)
            summaries.push_back(finding.summary);
        return summaries;
    }

    // The titles of entry boxes as findings name them; empty unless a test sets them, as the
    // hostile-list test does for box 1101.
    std::vector<EntryCaption> captions;

    // What the send is told about pictures, for the check and the send alike.
    PicturePolicy Pictures() const {
        // The same policy goes to the check and to ComposeLetterMessage, so both judge a picture
        // by the same rules.
        PicturePolicy policy;
        policy.templateFolder = dir.Path("");
        // Only bytes that begin with FF D8 FF count as a picture, so the text file "shopping list"
        // is not one.
        policy.decodesAsPicture = [](std::string_view bytes) { return bytes.starts_with("\xFF\xD8\xFF"); };
        return policy;
    }
};

// A list with one problem of each kind: each must appear exactly once, in the order the check
// reports them.
TEST(SendCheck, ListsEverythingThatWouldGoWrongOnce) {
    Letter letter;
    // Slot 1 now names a file never written, so it cannot be read and stops every letter; slot 2
    // names a text file, which the letters would go without.
    letter.boxes.pictures[1] = {letter.dir.Path("missing.jpg"), 0, 0};
    letter.boxes.pictures[2] = {letter.dir.Write("notes.jpg", "shopping list"), 0, 0};
    // Row 1 is good, row 2 has no address, row 3 is malformed, row 4 repeats row 1 in other
    // letters, holds a town of only spaces and has a fifth field beyond the four titles.
    RecipientTable table = ReadRecipientTable(
        "Email,Name,Town,Notes\r\n"
        "anna@example.org,Anna,Oslo,\r\n"
        ",Bruno,Bergen,\r\n"
        "anna(at)example.org,Chlo\u00E9,Paris,\r\n"
        "ANNA@example.org,Dora,  ,x,extra\r\n");
    // With no captions, no column title names a box, so "Notes" is reported as filling nothing.
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    std::vector<std::string> expected = {
        "1 recipient has no address: row 2.",
        "1 address is not an e-mail address: \"anna(at)example.org\" (row 3).",
        "anna@example.org is listed 2 times (row 1 and row 4): it gets one letter, made from the first of them.",
        "The field \"Town\" (column \"Town\") is empty for 1 recipient: ANNA@example.org (row 4).",
        "2 pictures would not go as the letter shows them. The picture " + letter.dir.Path("missing.jpg") +
            " cannot be read: no letter would be sent. The file " + letter.dir.Path("notes.jpg") +
            " is not a picture: the letters would go without it.",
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

// How a table was read is told before anything is sent: rows a quote may have swallowed,
// and an address column found by its cells because no title names it.
TEST(SendCheck, TellsWhereTheReadingOfATableIsInDoubt) {
    // With Country filled, the only findings left are about how the table was read.
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    // The quote that opens before Oslo closes only after Bergen, so Ben's line becomes part of row
    // 1; "Courriel pro" is no known title, so the addresses are found by the cells.
    RecipientTable table = ReadRecipientTable(
        "Name\tCourriel pro\tTown\nAnn\tann@example.org\t\"Oslo\nBen\tben@example.org\tBergen\"\n");
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    EXPECT_EQ(letter.Check(TableRecipients(table, columns), &table, &columns),
              (std::vector<std::string>{
                  "Row 1 runs over lines 2 to 3 of the list: a value in quotes holds lines that look like rows "
                  "of their own, so a quote may be missing there. The people on those lines would get no "
                  "letter.",
                  "No column title names the addresses: they are taken from the column \"Courriel pro\", the "
                  "one whose cells are addresses.",
              }));
}

// A list's Cc, Bcc and Attachment columns, and the boxes for rows without their own:
// copies to no address and files that cannot go are named with the rows they hold back,
// and so are letters whose attachments are larger than the limit. The columns are no
// column that "fills no entry box", and a Cc column of addresses is not the address column.
TEST(SendCheck, CopiesAndAttachmentsThatCannotGoAreNamedWithTheirRows) {
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    // ticket.pdf is 600,009 bytes and map.png 500,008, so row 2 carries 1,100,017 bytes, over the
    // 1,000,000 limit and shown as 1.1 MB; row 1 carries only the ticket and stays under it.
    letter.dir.Write("ticket.pdf", "%PDF-1.4 " + std::string(600'000, 'x'));
    letter.dir.Write("map.png", "\x89PNG\r\n\x1A\n" + std::string(500'000, 'x'));
    std::filesystem::create_directory(letter.dir.Path("photos"));
    // Row 2's Cc is malformed; row 3's Cc is a quoted name with a comma and is usable; row 3
    // attaches a folder; row 4 names a missing file before the ticket.
    RecipientTable table = ReadRecipientTable(
        "Name,E-mail Address,CC,Bcc,Pi\xC3\xA8""ce jointe\n"
        "Anna,anna@example.org,,,ticket.pdf\n"
        "Bruno,bruno@example.org,boss(at)example.org,,ticket.pdf; map.png\n"
        "Chloe,chloe@example.org,\"\"\"Keller, Bo\"\" <bo@example.org>\",,photos\n"
        "Dora,dora@example.org,,,missing.pdf;ticket.pdf\n");
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    // The CC column also holds addresses, yet the address column stays the one titled for it.
    EXPECT_EQ(table.AddressColumnTitle(), "E-mail Address");
    const std::vector<Recipient> recipients = TableRecipients(table, columns);
    EXPECT_EQ(recipients[2].cc, "\"Keller, Bo\" <bo@example.org>");
    EXPECT_EQ(recipients[1].attachments, "ticket.pdf; map.png");
    SendCheckRequest request{recipients, kTemplate, letter.substitutions, letter.boxes, Charset::Utf8,
                             &table, &columns, letter.Pictures(), &letter.captions};
    // A bad address in the Bcc box concerns every letter, so its finding says no letter would be
    // sent instead of naming rows.
    request.bcc = "me@example.org, archive";
    // Attachment names in the cells are taken relative to this folder, which is why the findings
    // show full paths inside it.
    request.listFolder = letter.dir.Path("");
    request.attachmentLimit = 1'000'000;
    SendCheckResult result = CheckBeforeSending(request);
    std::vector<std::string> summaries;
    for (const SendCheckFinding& finding : result.findings) summaries.push_back(finding.summary);
    EXPECT_EQ(summaries,
              (std::vector<std::string>{
                  "1 Cc address is not an e-mail address: \"boss(at)example.org\" (row 2). That letter would not "
                  "be sent.",
                  "The Bcc: box holds \"archive\", which is not an e-mail address: no letter would be sent.",
                  "2 attachments cannot be attached, so 2 letters would not be sent: " + letter.dir.Path("photos") +
                      " (row 3) is a folder, not a file and " + letter.dir.Path("missing.pdf") +
                      " (row 4) does not exist.",
                  "1 letter would carry more attachments than the 1 MB a letter may carry (set on the Preferences "
                  "page): row 2 (1.1 MB). Mail servers often refuse such messages.",
              }));
    // Zero-based positions 1, 2 and 3 are rows 2 to 4: Bruno for his bad Cc and his size, Chloe
    // for the folder, Dora for the missing file; Anna's row still goes.
    EXPECT_EQ(result.RecipientsToLeaveOut(), (std::vector<size_t>{1, 2, 3}));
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
    // An empty list yields this one finding and nothing else.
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
    // The file starts with FF D8 FF, so only its size, one byte past kLargestPictureBytes, keeps
    // it out.
    std::filesystem::resize_file(letter.dir.Write("huge.jpg", "\xFF\xD8\xFF"), kLargestPictureBytes + 1);
    std::filesystem::create_directories(letter.dir.Path("folder.jpg"));
    letter.boxes.entries.SetText(1104, "Norway");
    // Every reason but an unreadable file leaves the picture out and sends the letter; only "x",
    // which does not exist, stops it.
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
        // Only row 2's box 1101 holds the tag, so the finding names row 2, and row 1 raises
        // nothing.
        const std::string tag = "<img src=\"" + c.src + "\">";
        std::vector<std::string> findings =
            letter.Check({{"ann@example.org", {}, "row 1"}, {"bo@example.org", {{1101, "Bo " + tag}}, "row 2"}});
        // A file that is not a picture is called "The file"; every other case is "The picture".
        EXPECT_EQ(findings, (std::vector<std::string>{(c.reason == "is not a picture" ? "The file " : "The picture ") +
                                                      c.path + " (named by row 2) " + c.reason + ": " + c.outcome}));
        // The send does what the check said.
        LetterMessageRequest request{"bo@example.org", "me@example.org", "", "", "utf-8", {}, letter.Pictures()};
        LetterMessage message = ComposeLetterMessage(request, "<p>Bo</p>" + tag);
        // A left-out picture appears in leftOut with the check's own path and reason and the
        // message still writes; an unreadable one is not left out, and writing the message throws
        // SendError.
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

// Several addresses in one cell, as contact exports join them with " ::: " or as typed
// with a comma: only the first gets the letter, and the check says so.
TEST(SendCheck, CellsWithSeveralAddressesAreNamed) {
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    // Row 1 joins two addresses with " ::: "; row 3's quoted name with a comma is a single address
    // and raises nothing.
    RecipientTable table = ReadRecipientTable(
        "Name,E-mail 1 - Value\r\n"
        "Anna,anna@example.org ::: anna.work@example.org\r\n"
        "Bo,b1@example.org\r\n"
        "Cleo,\"\"\"Berg, Cleo\"\" <cleo@example.org>\"\r\n");
    std::vector<EntryCaption> captions;
    ColumnMatch columns = MatchColumns(table, captions, letter.substitutions, Charset::Utf8);
    EXPECT_EQ(letter.Check(TableRecipients(table, columns), &table, &columns),
              (std::vector<std::string>{"1 address cell holds several addresses; only the first address of it gets "
                                        "the letter: \"anna@example.org ::: anna.work@example.org\" (row 1)."}));
    // On address lines a comma also separates addresses, yet each of the three lines still counts
    // as a letter, to its first address.
    SendCheckResult lines = letter.Result(LineRecipients(ReadRecipientList(
        "b1@example.org, x1@y.org\nEvil <b4@example.org>, x4@y.org\nc@example.org\n")));
    ASSERT_EQ(lines.findings.size(), 1u);
    EXPECT_EQ(lines.findings[0].summary,
              "2 address cells hold several addresses; only the first address of each gets the letter: "
              "\"b1@example.org, x1@y.org\" (line 1) and \"Evil <b4@example.org>, x4@y.org\" (line 2).");
    EXPECT_EQ(lines.letters, 3u);
}

// A hostile list: a NUL in a cell, a 50 MB address, 100,000 repeated addresses. Each
// finding names the first few places in a sentence of bounded length, shows control
// characters visibly, and keeps every place for the full list.
TEST(SendCheck, FindingsOfHostileListsStayShortAndWhole) {
    Letter letter;
    letter.boxes.entries.SetText(1104, "Norway");
    // With a caption for box 1101, the empty-box finding names the box by that title.
    letter.captions = {{1101, "Recipient\u2019s name"}};
    // 50,000,000 characters plus the 12 of "@example.org" give the 50,000,012 the finding reports,
    // after showing only the first 60.
    const std::string huge(50 * 1000 * 1000, 'a');
    // The explicit length keeps the NUL inside the address; the finding shows it as U+2400.
    SendCheckResult odd = letter.Result({{std::string("ann\0x@example.org", 17), {{1101, "Ann"}}, "row 1"},
                                         {huge + "@example.org", {{1101, ""}}, "row 2"}});
    ASSERT_EQ(odd.findings.size(), 2u);
    const std::string shownHuge = std::string(60, 'a') + "\u2026 (50,000,012 characters)";
    EXPECT_EQ(odd.findings[0].summary, "2 addresses are not an e-mail address: \"ann\u2400x@example.org\" (row 1) and \"" +
                                           shownHuge + "\" (row 2).");
    EXPECT_EQ(odd.findings[1].summary,
              "The entry box \"Recipient\u2019s name\" is empty for 1 recipient: " + shownHuge + " (row 2).");
    // Neither address is usable, so no letter would go.
    EXPECT_EQ(odd.letters, 0u);

    // Each of 100,000 addresses appears twice, at row i+1 and again at row 100,000+i+1.
    std::vector<Recipient> twice;
    for (int time = 0; time < 2; ++time)
        for (int i = 0; i < 100000; ++i)
            twice.push_back({"reader" + std::to_string(i) + "@example.org", {{1101, "R"}},
                             "row " + std::to_string(time * 100000 + i + 1)});
    SendCheckResult repeated = letter.Result(twice);
    ASSERT_EQ(repeated.findings.size(), 1u);
    EXPECT_EQ(repeated.letters, 100000u);
    EXPECT_EQ(repeated.repeats, 100000u);
    // The summary names five places and counts 99,995 more in under 1000 characters, while items
    // keeps all 100,000 entries.
    EXPECT_EQ(repeated.findings[0].items.size(), 100000u);
    EXPECT_EQ(repeated.findings[0].items[99999], "reader99999@example.org is listed 2 times (row 100000 and row 200000)");
    EXPECT_TRUE(repeated.findings[0].summary.starts_with(
        "100,000 addresses are listed more than once, and each gets one letter, made from its first row: "
        "reader0@example.org is listed 2 times (row 1 and row 100001); "))
        << repeated.findings[0].summary;
    EXPECT_TRUE(repeated.findings[0].summary.ends_with(" and 99,995 more.")) << repeated.findings[0].summary;
    EXPECT_LT(repeated.findings[0].summary.size(), 1000u);
}

// The check tells how far it is, and stops when asked.
TEST(SendCheck, TellsItsProgressAndStopsWhenAsked) {
    Letter letter;
    std::vector<Recipient> many(5000, Recipient{"a@example.org", {}, "line 1"});
    SendCheckProgress progress;
    EXPECT_FALSE(letter.Result(many, nullptr, nullptr, &progress).cancelled);
    // The total must exceed the 5000 recipients, and done must reach it once the check finishes.
    EXPECT_GT(progress.total.load(), 5000u);
    EXPECT_EQ(progress.done.load(), progress.total.load());
    SendCheckProgress stopped;
    // Cancelled before it starts, the check returns cancelled with no findings at all.
    stopped.cancel = true;
    SendCheckResult result = letter.Result(many, nullptr, nullptr, &stopped);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.findings.empty());
}

// A display name or a quoted name with a comma is usable; a line break followed by an SMTP
// command, or a 2012-character address, is not.
TEST(SendCheck, UsableAddresses) {
    for (const char* good :
         {"anna@example.org", "Anna Berg <anna@example.org>", "\"Berg, Anna\" <anna@example.org>"})
        EXPECT_TRUE(IsUsableAddress(good)) << good;
    const std::string tooLong = std::string(2000, 'a') + "@example.org";
    for (const std::string& bad : std::vector<std::string>{
             "anna", "anna@", "@example.org", "<>", "anna@example.org\r\nRCPT TO:<x@example.org>", tooLong})
        EXPECT_FALSE(IsUsableAddress(bad)) << bad;
}

}  // namespace
}  // namespace quillory::mail
