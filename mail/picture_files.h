// Reading a picture file that a letter names. The name comes from a template, a letter
// body or a cell of a recipient list, so it may name anything: only a regular file is
// read, it is opened so that a FIFO or a device can never make the program wait, and
// no more than a mail server would take is read.
#pragma once

#include <cstddef>
#include <string>

namespace quillory::mail {

// The largest picture a letter sends: mail servers commonly refuse messages of 25 MB,
// and a picture grows by a third in the message.
inline constexpr std::size_t kLargestPictureBytes = 15 * 1000 * 1000;

// The problem of a file that is missing or may not be read.
inline constexpr const char* kCannotBeRead = "cannot be read";

struct PictureFileRead {
    std::string bytes;
    // Empty when the file was read; otherwise why not, as the end of a sentence that
    // begins with the path: "cannot be read", "is not a file", "is larger than 15 MB".
    std::string problem;
};

PictureFileRead ReadPictureFile(const std::string& path, std::size_t largest = kLargestPictureBytes);

}  // namespace quillory::mail
