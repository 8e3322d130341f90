/*
 * Finds the two places a list's send journal may lie, a file beside the list and a file in a
 * per-user state folder, and opens the one a send writes to. JournalPlacesFor builds both paths,
 * Current prefers the state folder's whenever something lies there, and OpenJournalForSend tries
 * the beside file first, falling back to the state folder when that throws FileError.
 */
#include "mail/send_journal_place.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/errors.h"

namespace quillory::mail {

namespace {

// Only an absolute path counts, taken from HOME or else from the password entry of the real user;
// empty when neither gives one.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir == '/')
        return user->pw_dir;
    return {};
}

// The list's file name as a file name may safely hold it, followed by a fingerprint of
// its full path: two lists of the same name in different folders keep apart.
std::string KeptName(const std::string& listPath) {
    std::filesystem::path full = std::filesystem::absolute(listPath).lexically_normal();
    std::string name;
    // At most 60 characters, and each byte other than a letter, digit, dot, dash or underscore
    // becomes '_': "my list.csv" becomes "my_list.csv".
    for (char c : full.filename().string().substr(0, 60))
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
    // Each byte of the full path is xored in and then multiplied, wrapping at 64 bits; the result
    // is printed as 16 zero-padded hex digits.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : full.string()) hash = (hash ^ c) * 1099511628211ull;
    char print[17];
    std::snprintf(print, sizeof print, "%016llx", static_cast<unsigned long long>(hash));
    return name + "-" + print + ".journal";
}

bool MakeFolders(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat info {};
    // Creation errors are ignored; only a real folder counts, so a link standing in its place
    // fails.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string JournalStateFolder() {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        state = xdg;
    else if (std::string home = HomeFolder(); !home.empty())
        state = home + "/.local/state";
    else
        return {};
    return state + "/quillory/journals";
}

std::string JournalPlaces::Current() const {
    struct stat info {};
    // Anything at the kept path, even a link, makes it current, because lstat does not follow it.
    return !kept.empty() && ::lstat(kept.c_str(), &info) == 0 ? kept : beside;
}

JournalPlaces JournalPlacesFor(const std::string& listPath) {
    JournalPlaces places;
    places.beside = listPath + ".journal";
    if (std::string folder = JournalStateFolder(); !folder.empty()) places.kept = folder + "/" + KeptName(listPath);
    return places;
}

SendJournal OpenJournalForSend(const JournalPlaces& places, bool fresh,
                               const std::function<void(SendJournal&)>& carryOver) {
    const std::string current = places.Current();
    if (!fresh && current == places.kept) return SendJournal(places.kept);
    try {
        if (fresh) {
            SendJournal journal = SendJournal::Fresh(places.beside);
            // Removed only after the fresh beside journal exists, so a failure to make it keeps
            // the old one.
            if (!places.kept.empty()) std::remove(places.kept.c_str());  // the beside one is the latest again
            return journal;
        }
        return SendJournal(places.beside);
    } catch (const FileError&) {
        if (places.kept.empty() || !MakeFolders(std::filesystem::path(places.kept).parent_path().string()))
            throw FileCreateError(places.beside);
    }
    ::chmod(std::filesystem::path(places.kept).parent_path().c_str(), 0700);
    // Always fresh: the beside journal could not be opened, so carryOver fills the new one when a
    // send goes on.
    SendJournal journal = SendJournal::Fresh(places.kept);
    if (!fresh && carryOver) carryOver(journal);
    return journal;
}

} // namespace quillory::mail
