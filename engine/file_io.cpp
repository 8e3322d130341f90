#include "engine/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

#include "engine/errors.h"

namespace quillory {

namespace {

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWhole(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return ReadResult::Failed;
    }
    bytes.clear();
    if (info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string FolderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save really replaces: the path itself, or the end of its chain of symbolic
// links (which need not exist yet). Empty when the chain loops.
std::string SaveTarget(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return {};
}

constexpr int kStaleSeconds = 2;

// A save's temporary file: hidden, named after the file and the program, and ending in
// six random characters (mkstemp style), e.g. ".ENProbe.ini.quillory-save-a1B2c3".
std::string TemporaryNamePattern(std::string_view fileName) {
    return "." + std::string(fileName) + ".quillory-save-XXXXXX";
}

// Removes what an earlier, interrupted save of `fileName` left in `folder`: our own
// temporary files, named by TemporaryNamePattern, owned by us, not locked by a save
// still running, and not brand new.
void RemoveStaleTemporaries(const std::string& folder, std::string_view fileName) {
    std::string prefix = TemporaryNamePattern(fileName);
    prefix.resize(prefix.size() - 6);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        std::string path = folder + "/" + std::string(name);
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_mtime + kStaleSeconds < std::time(nullptr) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// A file the person has made read-only, or one we may not write, is not replaced, even
// though the folder would let a rename do it. Anything but a regular file is refused too.
bool MayReplace(const std::string& target, const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
}

mode_t NewFileMode(NewFileAccess access) {
    if (access == NewFileAccess::OwnerOnly) return 0600;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::string bytes;
    if (ReadWhole(path, bytes) != ReadResult::Ok) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadFileIfPresent(const std::string& path) {
    std::string bytes;
    switch (ReadWhole(path, bytes)) {
        case ReadResult::Ok:
            return bytes;
        case ReadResult::Missing:
            return std::nullopt;
        case ReadResult::Failed:
            break;
    }
    throw FileReadError(path);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MayReplaceFile(const std::string& path) {
    std::string target = SaveTarget(path);
    struct stat info {};
    return !target.empty() && (::stat(target.c_str(), &info) != 0 || MayReplace(target, info));
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, NewFileAccess access) {
    if (path.empty()) return false;
    std::string target = SaveTarget(path);
    if (target.empty()) return false;
    struct stat old {};
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !MayReplace(target, old)) return false;

    std::string folder = FolderOf(target);
    std::string_view fileName = std::string_view(target).substr(target.rfind('/') + 1);
    RemoveStaleTemporaries(folder, fileName);
    std::string temporary = folder + "/" + TemporaryNamePattern(fileName);
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::flock(fd, LOCK_EX);  // tells a concurrent save that this temporary file is in use
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    bool ok = ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode(access)) == 0 &&
              WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok) ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    ::close(fd);  // only now: the lock keeps a concurrent save from taking the file for stale
    if (ok) {
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);  // the rename itself reaches the disk
            ::close(dirFd);
        }
    }
    return ok;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace quillory
