// Files that go with a letter as ordinary attachments: those a recipient list's
// Attachment column names (one or several, separated by ";", relative to the list's
// folder or absolute), or bytes made by the program itself (such as the letter as a
// PDF). A file's type is told by its content, never by its name: a name can say
// anything. A cell of a list may name anything, so only a regular file is read, opened
// so that a pipe or a device can never make the program wait.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillory::mail {

// One attachment as it goes into the message.
struct Attachment {
    std::string fileName;     // as the recipient sees it (UTF-8); the path's last part
    std::string contentType;  // such as "application/pdf"; see ContentTypeOf
    std::string bytes;

    friend bool operator==(const Attachment&, const Attachment&) = default;
};

// The largest file that is ever read to be attached: far more than a mail server takes.
inline constexpr std::uint64_t kLargestAttachmentBytes = 100ull * 1000 * 1000;

// The media type the bytes are, from their first bytes: PDF, PNG, JPEG, GIF, WebP,
// TIFF, BMP, ZIP (and the office formats that are ZIP files: Word, Excel, PowerPoint,
// OpenDocument), gzip, RTF, PostScript, vCard, iCalendar; text that is valid UTF-8 as
// "text/plain" (with "; charset=utf-8" when it is not ASCII); anything else
// "application/octet-stream".
std::string ContentTypeOf(std::string_view bytes);

// The files a cell of the Attachment column names, in order, each once: split at ";",
// blanks around a name dropped, a relative name taken from `listFolder`. Empty names
// are passed over.
std::vector<std::string> AttachmentPaths(std::string_view cell, const std::string& listFolder);

// What can be told of a file to attach without reading it.
struct AttachmentFileState {
    std::uint64_t size = 0;
    // Empty when the file can be attached; otherwise why not, as the end of a sentence
    // beginning with its path: "does not exist", "is a folder, not a file", "is not a
    // file but a device or a pipe", "cannot be read", "is larger than 100 MB".
    std::string problem;
};
AttachmentFileState LookAtAttachmentFile(const std::string& path);

// Reads the file, names it after the path's last part and tells its type from its
// content. Throws SendError of kind Attachment, with a sentence that names the path and
// says the letter was not sent, when the file cannot be attached.
Attachment ReadAttachmentFile(const std::string& path);

}  // namespace quillory::mail
