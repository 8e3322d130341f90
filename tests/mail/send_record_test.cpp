// The record of a list send: written and read back whole, its copies of the body and
// pictures standing for the letter whatever becomes of the originals, and a damaged or
// incomplete record refused with a sentence instead of sending something else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/errors.h"
#include "mail/send_record.h"
#include "temp_dir.h"

namespace quillory::mail {
namespace {

using quillory::testing::TempDir;

// Every kind of field, with bytes a line-based format would trip over.
SendRecord FullRecord(const TempDir& dir) {
    SendRecord record;
    // The fields below hold every kind the record stores; text such as "end 12" and "end 5" inside
    // values has the shape of the record's own field headers, so a reader that scans for headers
    // instead of counting lengths would split the values wrongly.
    record.started = 1796000000;
    record.templatePath = dir.Path("templates/ENBirthday.htm");
    record.templateTitle = "The birthday letter";
    // Built with an explicit count so the NUL byte in the middle stays part of the value; a plain
    // C string would stop there.
    record.workingTemplate = std::string("<html>\r\n<!-- Entry 1101 -->\n\0\xe9 end 12\n", 40);
    record.substitutions = "Sender=Ann\r\nLine without key\r\n";
    record.charset = "windows-1252";
    record.companionCharset = "utf-8";
    record.entries = {{1101, "Dear Ben,\nsee you"}, {1102, ""}, {1303, "end 5\n"}};
    record.captions = {{1101, "Greeting"}, {1102, "First Name"}};
    record.letterBody.path = dir.Write("body.txt", "The body, as it was.");
    record.pictures[0] = {{dir.Write("one.jpg", "picture one"), ""}, 120, 90, true};
    // A picture that could not be read when the send began has zero sizes and gets no stored copy,
    // as checked after the read below.
    record.pictures[2] = {{dir.Path("gone.jpg"), ""}, 0, 0, false};  // could not be read when the send began
    record.subject = "Happy birthday <!-- First Name -->";
    record.from = "kate@example.org";
    record.fillSubject = true;
    record.cc = "\"Keller, Bo\" <bo@example.org>";
    record.bcc = "me@example.org";
    record.listPath = dir.Path("friends.csv");
    record.listIdentity = ListIdentity("email\nann@example.org\n");
    record.fieldChoices =
        std::map<int, std::vector<std::string>>{{1101, {"Given", "Family\tName"}}, {1102, {}}};
    // The fourth field is the password; the test below checks that it never reaches the written
    // record, so ExpectSame does not compare it.
    record.server = {"127.0.0.1", "2525", "kate", "never written", "", {5, 6, 7}};
    record.keepConnection = true;
    record.messagesPerMinute = 12;
    record.retryPauseSeconds = 3;
    return record;
}

void ExpectSame(const SendRecord& a, const SendRecord& b) {
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.templatePath, b.templatePath);
    EXPECT_EQ(a.templateTitle, b.templateTitle);
    EXPECT_EQ(a.workingTemplate, b.workingTemplate);
    EXPECT_EQ(a.substitutions, b.substitutions);
    EXPECT_EQ(a.charset, b.charset);
    EXPECT_EQ(a.companionCharset, b.companionCharset);
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.captions, b.captions);
    EXPECT_EQ(a.letterBody.path, b.letterBody.path);
    // All four picture slots are compared, including the ones FullRecord leaves at their defaults.
    for (size_t slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(a.pictures[slot].file.path, b.pictures[slot].file.path);
        EXPECT_EQ(a.pictures[slot].width, b.pictures[slot].width);
        EXPECT_EQ(a.pictures[slot].height, b.pictures[slot].height);
        EXPECT_EQ(a.pictures[slot].chosenByPerson, b.pictures[slot].chosenByPerson);
    }
    EXPECT_EQ(a.subject, b.subject);
    EXPECT_EQ(a.from, b.from);
    EXPECT_EQ(a.fillSubject, b.fillSubject);
    EXPECT_EQ(a.cc, b.cc);
    EXPECT_EQ(a.bcc, b.bcc);
    EXPECT_EQ(a.listPath, b.listPath);
    EXPECT_EQ(a.listIdentity, b.listIdentity);
    EXPECT_EQ(a.fieldChoices, b.fieldChoices);
    EXPECT_EQ(a.server.host, b.server.host);
    EXPECT_EQ(a.server.port, b.server.port);
    EXPECT_EQ(a.server.user, b.server.user);
    // Only the host, port, user and limits are compared, because the password is not written.
    EXPECT_EQ(a.server.limits.connect, b.server.limits.connect);
    EXPECT_EQ(a.server.limits.reply, b.server.limits.reply);
    EXPECT_EQ(a.server.limits.message, b.server.limits.message);
    EXPECT_EQ(a.keepConnection, b.keepConnection);
    EXPECT_EQ(a.messagesPerMinute, b.messagesPerMinute);
    EXPECT_EQ(a.retryPauseSeconds, b.retryPauseSeconds);
}

TEST(SendRecordTest, ARecordReadsBackAsWrittenWithItsCopiesStandingForTheFiles) {
    TempDir dir;
    const SendRecord record = FullRecord(dir);
    // The places are derived from the list path, so the folder sits beside the list as
    // "friends.csv.send".
    const std::string folder = WriteSendRecord(SendRecordPlacesFor(record.listPath), record);
    EXPECT_EQ(folder, record.listPath + ".send");
    const std::string written = dir.Read("friends.csv.send/letter.record");
    EXPECT_EQ(written.find("never written"), std::string::npos) << "the password stays out of the record";

    // The originals change or go: the record keeps the letter as it was.
    dir.Write("body.txt", "A new body.");
    std::filesystem::remove(dir.Path("one.jpg"));
    // The read happens after the body has changed and one picture has been deleted, so equal
    // values prove the record relies on its own copies rather than on the original files.
    const std::optional<SendRecord> read = ReadSendRecord(folder);
    ASSERT_TRUE(read);
    ExpectSame(record, *read);
    EXPECT_EQ(quillory::ReadFileBytes(read->StoredPath(folder, read->letterBody)), "The body, as it was.");
    EXPECT_EQ(quillory::ReadFileBytes(read->StoredPath(folder, read->pictures[0].file)), "picture one");
    // The unreadable picture from FullRecord comes back with no hash, so nothing stands in for it.
    EXPECT_TRUE(read->pictures[2].file.hash.empty()) << "a picture missing at the start stays missing";

    // Start again: the new record's copies replace the old ones.
    SendRecord again = FullRecord(dir);
    dir.Write("body.txt", "A new body.");
    // With the first picture cleared, the only copy the new record needs is the changed body, so
    // after the write exactly one entry may remain under files.
    again.pictures[0] = {};
    WriteSendRecord(SendRecordPlacesFor(record.listPath), again);
    const std::optional<SendRecord> second = ReadSendRecord(folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(quillory::ReadFileBytes(second->StoredPath(folder, second->letterBody)), "A new body.");
    size_t copies = 0;
    // Each stored copy lives in a folder named by its content hash (see files/<hash>/one.jpg
    // below), so counting entries counts copies.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder + "/files"))
        ++copies;
    EXPECT_EQ(copies, 1u) << "the earlier send's copies are let go";

    RemoveSendRecord(folder);
    EXPECT_FALSE(ReadSendRecord(folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(SendRecordTest, ADamagedRecordOrAMissingCopyIsToldInASentence) {
    TempDir dir;
    const SendRecord record = FullRecord(dir);
    const std::string whole = WriteSendRecordBytes(record);
    struct Case {
        const char* what;
        std::string bytes;
        const char* said;
    };
    const Case cases[] = {
        {"cut short in a field", whole.substr(0, whole.size() / 2), "cut short"},
        {"cut before its end field", whole.substr(0, whole.rfind("end 0")), "cut short"},
        {"not a record", "hello\n" + whole, "does not begin as a send record"},
        {"a length that lies",
         [&] {
             std::string bytes = whole;
             bytes.replace(bytes.find("from 16"), 7, "from 99");
             return bytes;
         }(),
         "damaged"},
        {"a number that is not one",
         [&] {
             std::string bytes = whole;
             // The "2" is the length of "12". Replacing the value with "xx" keeps the length
             // right, so only the number check can refuse it.
             bytes.replace(bytes.find("per-minute 2\n12"), 15, "per-minute 2\nxx");
             return bytes;
         }(),
         "number"},
        {"empty", "", "does not begin"},
    };
    for (const Case& c : cases) {
        try {
            // The path is used only inside the sentence; each refusal must name it and say that
            // nothing was sent.
            ReadSendRecordBytes(c.bytes, "/lists/friends.csv.send/letter.record");
            ADD_FAILURE() << c.what << ": read as a record";
        } catch (const SendRecordError& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
            EXPECT_NE(said.find("/lists/friends.csv.send/letter.record"), std::string::npos) << said;
            EXPECT_NE(said.find("Nothing was sent"), std::string::npos) << said;
        }
    }

    // A picture's copy deleted or changed in the record's folder: no letter with a wrong picture.
    const std::string folder = WriteSendRecord(SendRecordPlacesFor(record.listPath), record);
    const std::string copy =
        record.StoredPath(folder, {record.pictures[0].file.path, ContentHash("picture one")});
    // The first pass deletes the copy. The second pass writes it back with other bytes, so the
    // read has to check the content and not only whether the file exists.
    for (bool deleted : {true, false}) {
        if (deleted)
            std::filesystem::remove(copy);
        else
            dir.Write("friends.csv.send/files/" + ContentHash("picture one") + "/one.jpg", "another picture");
        try {
            ReadSendRecord(folder);
            ADD_FAILURE() << "a record without its picture was read";
        } catch (const SendRecordError& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find("lacks its copy of the picture \"" + record.pictures[0].file.path + "\""),
                      std::string::npos)
                << said;
        }
    }
}

TEST(SendRecordTest, ARecordIsNeverWrittenThroughALink) {
    TempDir dir;
    TempDir state;
    ::setenv("XDG_STATE_HOME", state.Path("").c_str(), 1);
    SendRecord record = FullRecord(dir);
    std::filesystem::create_directory(dir.Path("elsewhere"));
    // The folder the record would normally use is replaced by a link to another directory.
    std::filesystem::create_directory_symlink(dir.Path("elsewhere"), dir.Path("friends.csv.send"));
    const SendRecordPlaces places = SendRecordPlacesFor(record.listPath);
    const std::string folder = WriteSendRecord(places, record);
    ::unsetenv("XDG_STATE_HOME");
    // Because the usual place is a link, the write goes to the kept place instead, and Current
    // reports that same place.
    EXPECT_EQ(folder, places.kept);
    EXPECT_EQ(places.Current(), places.kept);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path("elsewhere"))) << "nothing went through the link";
    ASSERT_TRUE(ReadSendRecord(folder));

    // A record file that is itself a link is not read.
    std::filesystem::rename(folder + "/letter.record", dir.Path("elsewhere/letter.record"));
    std::filesystem::create_symlink(dir.Path("elsewhere/letter.record"), folder + "/letter.record");
    EXPECT_THROW(ReadSendRecord(folder), SendRecordError);
}

}  // namespace
}  // namespace quillory::mail
