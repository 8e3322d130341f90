// Address-book exports as recipient lists: each recipient's own letter and subject,
// composed and sent to the SMTP test server on loopback, checked message by message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/assemble.h"
#include "engine/file_io.h"
#include "engine/recipient_fields.h"
#include "engine/text_util.h"
#include "mail/letter_message.h"
#include "mail/message_writer.h"
#include "mail/smtp_transport.h"
#include "message_summary.h"
#include "smtp_test_server.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

// The template names its fields in HTML comments, which the substitution list below maps to
// numbers; each letter must come out with the salutation, the recipient's name and town, and the
// signature filled in.
constexpr std::string_view kTemplate =
    "<html><head><meta charset=\"utf-8\"></head><body><p><!-- Salutation --> <!-- Name -->,</p>"
    "<p>greetings to <!-- Town -->.</p><p><!-- Signature --></p></body></html>";

// What one letter must show: the envelope and To address, the name used in both subject and
// salutation, and the town.
struct Expected {
    std::string address, name, town;
};

// Each case pairs an export file with the captions that make its name and town columns fill boxes
// 1101 and 1102, and lists the letters expected in the file's row order.
TEST(RecipientLetters, EachPersonOfAnExportGetsTheirOwnLetter) {
    struct Case {
        const char* file;
        const char* nameCaption;  // the captions a person gives the boxes to fit the export
        const char* townCaption;
        std::vector<Expected> letters;
    } cases[] = {
        {"thunderbird.csv",
         "Display Name",
         "Home City",
         {{"anna.berglund@example.org", "Anna Berglund", "Millbrook"},
          {"bruno.keller@example.net", "Bruno Keller", "Seedorf"},
          {"chloe.durand@example.fr", "Chlo\u00E9 Durand", "Valmont"}}},
        {"google.csv",
         "First Name",
         "Address 1 - City",
         {{"dora@example.org", "Dora", "Portlow"}, {"emile.roux@example.fr", "\u00C9mile", "Valmont"}}},
        {"outlook.csv",
         "Last Name",
         "Business City",
         {{"greta.mueller@example.com", "M\u00FCller", "Eastbridge"},
          {"hugo.pena@example.com", "Pe\u00F1a", "Riverton"}}},
    };
    // Name and Town are filled from the export's columns for each recipient, while Salutation and
    // Signature come from the boxes, so every letter must read "Dear" and carry "Kate"; the box
    // text "Box name" must give way to each row's own name.
    SubstitutionList substitutions;
    substitutions.LoadFromBytes("Salutation=301\r\nName=101\r\nTown=102\r\nSignature=302\r\n");
    LetterInputs boxes;
    boxes.entries.SetText(1101, "Box name");
    boxes.entries.SetText(1301, "Dear");
    boxes.entries.SetText(1302, "Kate");

    // Each export gets its own folder and server, so the recording numbers start again at 0001 for
    // every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        testing::TempDir dir;
        std::string inbox = dir.Path("inbox");
        std::filesystem::create_directory(inbox);
        // The server records each message it takes into the inbox as a numbered .json envelope and
        // .eml pair, read back below.
        testing::SmtpTestServer server({"--record", inbox});

        // value() throws when the export cannot be read, which ends the test instead of checking
        // an empty table.
        auto bytes = ReadFileBytes(std::string(QUILLORY_RECIPIENT_LISTS) + "/" + c.file);
        RecipientTable table = ReadRecipientTable(bytes.value());
        // The captions stand in for what a person types over the boxes; the match ties box 1101 to
        // the name column and 1102 to the town column.
        ColumnMatch match =
            MatchColumns(table, {{1101, c.nameCaption}, {1102, c.townCaption}}, substitutions, Charset::Utf8);
        // The export's many other columns (all named ones but the address and the two that
        // fill boxes) are named in one sentence, each once.
        size_t named = std::count_if(table.header.begin(), table.header.end(),
                                     [](const std::string& header) { return !header.empty(); });
        std::vector<std::string> columnFindings = ColumnFindings(match);
        ASSERT_EQ(columnFindings.size(), 1u);
        // For an export whose header names 40 columns, the sentence must begin "37 columns fill no
        // entry box of this template: ".
        EXPECT_TRUE(columnFindings[0].starts_with(std::to_string(named - 3) +
                                                  " columns fill no entry box of this template: "))
            << columnFindings[0];
        std::vector<Recipient> recipients = TableRecipients(table, match);
        ASSERT_EQ(recipients.size(), c.letters.size());
        for (const Recipient& recipient : recipients) {
            // The recipient's own column values are read together with the boxes, so a matched
            // column replaces the box's text for that letter only.
            RecipientLetterSources sources(boxes, recipient.values, Charset::Utf8);
            PictureMaxima maxima;
            std::string letter = AssembleLetter(kTemplate, {substitutions, sources, false, maxima});
            // Every letter is written to the same temp0001.htm, so each recipient's file replaces
            // the previous one before it is composed.
            LetterMessageRequest request{
                recipient.address,
                "me@example.org",
                FillSubject("A letter for <!-- Name -->", substitutions, sources, Charset::Utf8),
                dir.Write("temp0001.htm", letter),
                "utf-8",
                {},
                {}};
            TransferObserver observer;
            // Messages go one at a time, so the server's numbering follows the order of the
            // recipients.
            TransmitMessage(server.Server(), "me@example.org", recipient.address,
                            WriteMessage(ComposeLetterMessage(request), 1078650303), observer);
        }

        // The i-th recording must be the i-th expected letter; for i = 0 the stem is "/0001".
        for (size_t i = 0; i < c.letters.size(); ++i) {
            const Expected& expected = c.letters[i];
            char stem[32];
            std::snprintf(stem, sizeof stem, "/%04d", static_cast<int>(i + 1));
            // A missing envelope reads as "{}", so the field checks below fail instead of the read
            // throwing.
            auto envelope = testing::ParseFlatJson(ReadFileBytes(inbox + stem + ".json").value_or("{}"));
            EXPECT_EQ(envelope["rcpt_tos"], expected.address);
            testing::MessageSummary summary(inbox + stem + ".eml");
            EXPECT_EQ(summary["to"], expected.address);
            EXPECT_EQ(summary["subject"], "A letter for " + expected.name);
            EXPECT_TRUE(Contains(summary["html"], "Dear " + expected.name + ",")) << summary["html"];
            EXPECT_TRUE(Contains(summary["html"], "greetings to " + expected.town + "."));
            EXPECT_TRUE(Contains(summary["plain"], "Kate"));
            // No letter may mention anyone else's name, which would show values carried over from
            // one recipient to the next.
            for (const Expected& other : c.letters)
                if (other.name != expected.name) {
                    EXPECT_FALSE(Contains(summary["html"], other.name));
                }
        }
        // One file past the last expected letter must not exist: with 3 letters this looks for
        // 0004.eml.
        EXPECT_FALSE(std::filesystem::exists(inbox + "/000" + std::to_string(c.letters.size() + 1) + ".eml"));
    }
}

}  // namespace
}  // namespace quillory::mail
