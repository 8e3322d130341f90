// A recipient table's columns filling the delivered Birthday template: which column
// fills which entry box, and each recipient's own letter and subject.
#include <gtest/gtest.h>

#include "engine/assemble.h"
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
    std::string folder = std::string(QUILLORY_DATA_DIR) + "/templates/";
    SubstitutionList substitutions;
    Charset companionCharset;
    Charset templateCharset;
    std::string workingTemplate;
    LetterInputs boxes;
    std::vector<EntryCaption> captions;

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
                boxes.entries.SetText(tag, fields.ReadString(kFieldsSection, std::to_string(tag), ""));
                std::string label = std::to_string(tag - kEntryTagOffset);
                captions.push_back({tag, ToUtf8(substitutions.Lookup(label), companionCharset)});
            }
        boxes.fixedDateText = "Sat Dec 12 17:00:00 2026";
    }

    std::string LetterFor(const std::map<int, std::string>& values) const {
        RecipientLetterSources sources(boxes, values, templateCharset);
        PictureMaxima maxima;
        return AssembleLetter(workingTemplate, {substitutions, sources, false, maxima});
    }
};

RecipientTable Table(std::string_view csv) {
    return ReadRecipientTable(csv);
}

TEST(MatchColumns, ByTagCaptionOrDirectiveNameEachUnmatchedColumnReportedOnce) {
    DeliveredTemplate birthday;
    RecipientTable table = Table(
        "Email,1104, recipient's NAME ,street,Town and postcode,Notes,,RecipientName,Street and number,Birth "
        "Day\n"
        "anna@example.org,Norway,Anna,1 Main St,Oslo,,,,,\n");
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset);
    std::vector<std::optional<int>> expected = {std::nullopt, 1104,         1101,         1102,
                                                1103,         std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt};
    EXPECT_EQ(match.entryTagOfColumn, expected);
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
    EXPECT_EQ(MatchColumns(hide, birthday.captions, birthday.substitutions, birthday.companionCharset)
                  .entryTagOfColumn[1],
              std::nullopt);
}

TEST(RecipientLetters, EachRecipientGetsTheirOwnValuesAndTheBoxesFillTheRest) {
    DeliveredTemplate birthday;
    RecipientTable table = Table(
        "Email,Recipient's name,Street,Town and postcode\n"
        "anna@example.org,Anna Berg,8 Rose Street,Millbrook MB2 4RT\n"
        "bruno@example.org,Zo\u00EB Keller \u20AC \u0141,Lindenweg 3,\n");
    ColumnMatch match =
        MatchColumns(table, birthday.captions, birthday.substitutions, birthday.companionCharset);
    std::vector<Recipient> recipients = TableRecipients(table, match);
    ASSERT_EQ(recipients.size(), 2u);
    EXPECT_EQ(recipients[1].address, "bruno@example.org");
    EXPECT_EQ(recipients[1].where, "row 2");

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

TEST(RecipientLetters, TheSubjectUsesTheSameFields) {
    DeliveredTemplate birthday;
    struct Case {
        const char* subject;
        std::map<int, std::string> values;
        const char* expected;
    } cases[] = {
        {"Happy birthday, <!-- RecipientName -->!", {{1101, "Zo\u00EB"}}, "Happy birthday, Zo\u00EB!"},
        {"Happy birthday, <!-- RecipientName -->!", {}, "Happy birthday, Anna Miller!"},
        {"<!-- Headline --> from <!-- SenderName --> (<!-- Date -->)",
         {{1303, "Kate & Leo"}},
         "Happy Birthday! from Kate & Leo (Sat Dec 12 17:00:00 2026)"},
        {"a < b and <b>bold</b><!-- Letter Body -->", {}, "a < b and <b>bold</b>"},
        {"<!-- Nickname --> is no field", {}, "Nickname is no field"},
    };
    for (const auto& c : cases) {
        RecipientLetterSources sources(birthday.boxes, c.values, birthday.templateCharset);
        EXPECT_EQ(FillSubject(c.subject, birthday.substitutions, sources, birthday.templateCharset),
                  c.expected)
            << c.subject;
    }
}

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

TEST(RecipientListContents, EitherKindOfListGivesItsRecipients) {
    DeliveredTemplate birthday;
    auto read = [&](const std::string& file) {
        return ReadRecipientListContents(
            ReadFileBytes(std::string(QUILLORY_DATA_DIR) + "/db/" + file).value(), birthday.captions,
            birthday.substitutions, birthday.companionCharset);
    };
    RecipientListContents lines = read("sample.rcl");
    EXPECT_FALSE(lines.table);
    ASSERT_EQ(lines.recipients.size(), 3u);
    EXPECT_EQ(lines.recipients[2].address, "carla@example.org");
    EXPECT_EQ(lines.recipients[2].where, "line 3");
    EXPECT_TRUE(lines.recipients[2].values.empty());

    RecipientListContents table = read("friends.csv");
    ASSERT_TRUE(table.table);
    ASSERT_EQ(table.recipients.size(), 3u);
    EXPECT_EQ(table.recipients[1].address, "bruno@example.org");
    EXPECT_EQ(table.recipients[1].values.at(1101), "Bruno Keller");
    EXPECT_EQ(table.recipients[1].values.at(1301), "Dear Bruno,");
}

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
        std::string letter = delivered.LetterFor(TableRecipients(table, match)[2].values);
        EXPECT_TRUE(Contains(letter, "Calle Mayor 12, 2")) << c.name;
        EXPECT_TRUE(Contains(letter, "Dear Carla,")) << c.name;
    }
}

}  // namespace
}  // namespace quillory
