#include "mail/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillory::mail {

namespace {

std::string SizeInMegabytes(std::size_t bytes) {
    return std::to_string(bytes / (1000 * 1000)) + " MB";
}

std::string ProblemOfKind(const struct stat& info, std::size_t largest) {
    if (S_ISDIR(info.st_mode)) return "is a folder, not a picture";
    if (!S_ISREG(info.st_mode)) return "is not a file but a device or a pipe";
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > largest)
        return "is larger than " + SizeInMegabytes(largest);
    return {};
}

}  // namespace

PictureFileRead ReadPictureFile(const std::string& path, std::size_t largest) {
    // The kind is looked at before opening: opening some devices already does something.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return {{}, kCannotBeRead};
    if (std::string problem = ProblemOfKind(info, largest); !problem.empty()) return {{}, problem};
    // Without waiting, in case the name was swapped for a pipe in the meantime; the
    // opened file is looked at once more.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {{}, kCannotBeRead};
    PictureFileRead read;
    if (::fstat(fd, &info) != 0) read.problem = kCannotBeRead;
    else read.problem = ProblemOfKind(info, largest);
    if (read.problem.empty()) {
        read.bytes.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                read.problem = kCannotBeRead;
                break;
            }
            if (n == 0) break;
            if (read.bytes.size() + static_cast<std::size_t>(n) > largest) {  // it grew while read
                read.problem = "is larger than " + SizeInMegabytes(largest);
                break;
            }
            read.bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!read.problem.empty()) read.bytes.clear();
    return read;
}

}  // namespace quillory::mail
