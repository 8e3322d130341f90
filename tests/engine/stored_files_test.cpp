// What saving does to the files the person has: unreadable and read-only files are left
// alone, links are written through, permissions stay, leftovers of a killed save go.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <filesystem>
#include <functional>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "engine/template_fields.h"
#include "temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// CRLF line ends, so a byte comparison shows whether a failed save touched the file; the tests
// write key 1201 of its [Fields] section.
constexpr const char* kCompanion =
    "100=Probe\r\nTITLE=Probe letter\r\nINFO=Keeps its captions\r\nL1=cake.jpg\r\n"
    "[Fields]\r\n1201=Main Street 5\r\n";

// Masking with 07777 keeps the permission bits and drops the file-type bits, so the result
// compares directly with values such as 0640.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Runs `body` in a child process as an ordinary user: root reads a file whatever its
// mode, so as root the folder is handed to "nobody" first. Returns the child's exit code.
int AsOrdinaryUser(const std::string& folder, const std::function<int()>& body) {
    // Dropping privileges in a child leaves the test process's user unchanged; the child leaves
    // only through _exit.
    pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0) {
            // lchown hands over links themselves, not their targets; any failure exits with 90.
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (::lchown(entry.path().c_str(), 65534, 65534) != 0) ::_exit(90);
            // setgroups and setgid come before setuid, since after setuid the process may no
            // longer change its groups; any failure exits with 91.
            if (::chown(folder.c_str(), 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(91);
        }
        // Stays 92 when `body` throws, including an exception of a type that Raises does not
        // catch.
        int code = 92;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    // 99 when the child did not exit normally, such as when it was killed by a signal.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// 0 when `action` raises an error of type E whose text is `message`.
template <class E>
int Raises(const std::function<void()>& action, const std::string& message) {
    // Returns 1 when nothing is thrown and 2 when the text differs; an exception of another type
    // passes to the caller.
    try {
        action();
    } catch (const E& error) {
        return error.what() == message ? 0 : 2;
    }
    return 1;
}

// Files readable by nobody must make each of save, restore, write and read fail with "Cannot open
// file" and the path, rather than being read as empty and written over.
TEST(StoredFiles, AFileThatCannotBeReadIsNeitherEmptyNorOverwritten) {
    testing::TempDir dir;
    std::string companion = dir.Write("ENProbe.ini", kCompanion);
    std::string settings = dir.Write("qlr.ini", "[Run]\r\nNumber=4\r\n");
    // permissions replaces all bits, leaving mode 0200: writable but not readable by the owner.
    fs::permissions(companion, fs::perms::owner_write);
    fs::permissions(settings, fs::perms::owner_write);
    const std::string cannotOpen = "Cannot open file ";
    EntryTable entries;
    entries.SetText(1201, "typed");

    EXPECT_EQ(AsOrdinaryUser(dir.Path(""),
                             [&] {
                                 return Raises<FileReadError>([&] { SaveTemplateFields(companion, entries); },
                                                              cannotOpen + companion);
                             }),
              0)
        << "saving the fields";
    EXPECT_EQ(AsOrdinaryUser(dir.Path(""),
                             [&] {
                                 return Raises<FileReadError>(
                                     [&] { RestoreTemplateFields(companion, entries); },
                                     cannotOpen + companion);
                             }),
              0)
        << "restoring the fields";
    EXPECT_EQ(AsOrdinaryUser(dir.Path(""),
                             [&] {
                                 return Raises<FileReadError>(
                                     [&] { ProfileFile(settings).WriteInteger("Run", "Number", 5); },
                                     cannotOpen + settings);
                             }),
              0)
        << "writing a setting";
    EXPECT_EQ(AsOrdinaryUser(dir.Path(""),
                             [&] {
                                 return Raises<FileReadError>(
                                     [&] { ProfileFile(settings).ReadInteger("Run", "Number", 0); },
                                     cannotOpen + settings);
                             }),
              0)
        << "reading a setting";
    EXPECT_EQ(ReadFileBytes(companion), kCompanion);
    EXPECT_EQ(ReadFileBytes(settings), "[Run]\r\nNumber=4\r\n");

    // A directory under a settings name raises FileReadError; only a file that does not exist
    // reads back the default value.
    fs::create_directory(dir.Path("folder.ini"));
    EXPECT_THROW(ProfileFile(dir.Path("folder.ini")).Read(), FileReadError);
    EXPECT_EQ(ProfileFile(dir.Path("missing.ini")).ReadString("Run", "Number", "none"), "none")
        << "only a missing file reads as empty";
}

// With mode 0444, both kinds of profile save raise ProfileWriteError and the atomic write returns
// false, and neither the contents nor the mode change.
TEST(StoredFiles, AReadOnlyFileIsNotReplaced) {
    testing::TempDir dir;
    std::string companion = dir.Write("ENProbe.ini", kCompanion);
    std::string settings = dir.Write("qlr.ini", "[Run]\r\nNumber=4\r\n");
    std::string letter = dir.Write("letter.txt", "<p>Dear friend,</p>\r\n");
    for (const auto& path : {companion, settings, letter})
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EntryTable entries;
    entries.SetText(1201, "typed");

    EXPECT_EQ(Raises<ProfileWriteError>([&] { SaveTemplateFields(companion, entries); },
                                        "Unable to write to " + companion),
              0);
    EXPECT_EQ(Raises<ProfileWriteError>([&] { ProfileFile(settings).WriteInteger("Run", "Number", 5); },
                                        "Unable to write to " + settings),
              0);
    EXPECT_FALSE(WriteFileAtomically(letter, "<p>Replaced</p>\r\n"));
    EXPECT_EQ(ReadFileBytes(companion), kCompanion);
    EXPECT_EQ(ReadFileBytes(settings), "[Run]\r\nNumber=4\r\n");
    EXPECT_EQ(ReadFileBytes(letter), "<p>Dear friend,</p>\r\n");
    EXPECT_EQ(ModeOf(settings), 0444u);
    // Three entries: the three files written above, and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path("")), {}), 3) << "no temporary file is left";
}

// Saving through a chain of two links, one of them relative to its own folder, must write into the
// final file, keep both links as links and keep mode 0640.
TEST(StoredFiles, SavingWritesThroughLinksAndKeepsPermissions) {
    testing::TempDir dir;
    fs::create_directories(dir.Path("program/templates"));
    fs::create_directories(dir.Path("keep/more"));
    std::string target = dir.Write("keep/more/ENProbe.ini", kCompanion);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A chain: templates/ENProbe.ini -> ../../keep/ENProbe.ini (relative) -> more/ENProbe.ini
    fs::create_symlink("more/ENProbe.ini", dir.Path("keep/ENProbe.ini"));
    fs::create_symlink("../../keep/ENProbe.ini", dir.Path("program/templates/ENProbe.ini"));
    std::string companion = dir.Path("program/templates/ENProbe.ini");
    EntryTable entries;
    entries.SetText(1201, "Elm Street 9");
    SaveTemplateFields(companion, entries);

    EXPECT_TRUE(fs::is_symlink(companion));
    EXPECT_TRUE(fs::is_symlink(dir.Path("keep/ENProbe.ini")));
    EXPECT_NE(ReadFileBytes(target)->find("1201=Elm Street 9\r\n"), std::string::npos);
    EXPECT_EQ(ModeOf(target), 0640u);
    // The templates folder holds only its link, keep holds its link and the folder more, and more
    // holds only the target.
    for (auto [folder, entries] : {std::pair{"program/templates", 1}, {"keep", 2}, {"keep/more", 1}})
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path(folder)), {}), entries)
            << "no temporary file in " << folder;

    // A link to a settings file that is not there yet: the file appears at the target.
    fs::create_symlink(dir.Path("keep/qlr.ini"), dir.Path("program/qlr.ini"));
    // Writing through a link whose target is missing creates the file at that target and keeps the
    // link.
    ProfileFile(dir.Path("program/qlr.ini")).WriteInteger("Run", "Number", 1);
    EXPECT_TRUE(fs::is_symlink(dir.Path("program/qlr.ini")));
    EXPECT_EQ(ReadFileBytes(dir.Path("keep/qlr.ini")), "[Run]\r\nNumber=1\r\n");
}

TEST(StoredFiles, ANewSettingsFileIsReadableByItsOwnerOnly) {
    testing::TempDir dir;
    // Under umask 022, a new file would get 0644; the settings file, which here holds "secret",
    // must still get 0600. The umask is restored before the checks.
    mode_t mask = ::umask(022);
    ProfileFile(dir.Path("qlr.ini")).WriteString("Email", "503", "secret");
    EXPECT_TRUE(WriteFileAtomically(dir.Path("letter.txt"), "<p>Hello</p>\r\n"));
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir.Path("qlr.ini")), 0600u);
    EXPECT_EQ(ModeOf(dir.Path("letter.txt")), 0644u) << "other new files follow the umask";
}

TEST(StoredFiles, TheNextSaveRemovesWhatAKilledSaveLeftBehind) {
    testing::TempDir dir;
    std::string companion = dir.Write("ENProbe.ini", kCompanion);
    auto leftover = [&](const std::string& name, bool old) {
        std::string path = dir.Write(name, "half a file");
        if (old) {
            // Both the access time and the modification time are set one hour back.
            struct utimbuf hourAgo {
                time(nullptr) - 3600, time(nullptr) - 3600
            };
            ::utime(path.c_str(), &hourAgo);
        }
        return name;
    };
    std::string stale = leftover(".ENProbe.ini.quillory-save-a1B2c3", true);
    std::string inUse =
        leftover(".ENProbe.ini.quillory-save-Zz9Yy8", false);  // a save may still be writing it
    std::string otherFile = leftover(".ENOther.ini.quillory-save-a1B2c3", true);
    std::string notOurs = leftover("ENProbe.ini.backup", true);
    EntryTable entries;
    entries.SetText(1201, "typed");
    SaveTemplateFields(companion, entries);

    EXPECT_FALSE(fs::exists(dir.Path(stale)));
    for (const auto& kept : {inUse, otherFile, notOurs}) EXPECT_TRUE(fs::exists(dir.Path(kept))) << kept;
    // The companion and the three kept files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path("")), {}), 4);
}

} // namespace
} // namespace quillory
