/*
 * Checks, reads and types the files a letter attaches. AttachmentPaths turns a list cell of
 * semicolon-separated names into distinct paths. LookAtAttachmentFile and ReadAttachmentFile both
 * go through OpenAttachment, which accepts only a regular file no larger than
 * kLargestAttachmentBytes and fills an AttachmentFileState with either a problem text or the size.
 * The first only reports that state, while the second reads the whole file and throws a SendError
 * of kind Attachment on any problem. ContentTypeOf then names the bytes by their leading
 * signature, looks inside ZIP files for office formats, and judges the rest as text or
 * octet-stream.
 */
#include "mail/attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/charset.h"
#include "engine/text_util.h"
#include "mail/send_error.h"

namespace quillory::mail {

namespace {

// The size test comes first so substr never throws on short input; a 10-byte file, for example,
// never matches WEBP at 8.
bool Begins(std::string_view bytes, std::string_view magic, size_t at = 0) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

// A ZIP file, and the office formats that are ZIP files. An OpenDocument file names its
// type in its first entry, "mimetype", stored uncompressed; an Office Open XML file has
// "[Content_Types].xml" and a folder named after its application.
std::string ZipType(std::string_view bytes) {
    constexpr std::string_view kMimetype = "mimetype";
    // A ZIP local header is 30 bytes long, so the first entry's name starts at 30 and, after the 8
    // bytes of "mimetype", its data starts at 38.
    if (Begins(bytes, kMimetype, 30) && Begins(bytes, "application/vnd.oasis.opendocument.", 38)) {
        // Its stored size, little-endian at offset 22.
        size_t size = 0;
        // Goes from byte 25 down to byte 22, so byte 22 ends up lowest; for example, 2E 00 00 00
        // gives 46.
        for (int i = 3; i >= 0; --i) size = size * 256 + static_cast<unsigned char>(bytes[22 + static_cast<size_t>(i)]);
        // The type is capped at 100 bytes and kept only when every character is printable ASCII
        // other than a semicolon.
        const std::string_view type = bytes.substr(38, std::min<size_t>(size, 100));
        if (std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c < 0x7F && c != ';'; }))
            return std::string(type);
    }
    // The names are searched for anywhere in the bytes, with word/ tried first, then xl/, then
    // ppt/; a ZIP matching none stays application/zip.
    if (bytes.find("[Content_Types].xml") != std::string_view::npos) {
        if (bytes.find("word/") != std::string_view::npos)
            return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        if (bytes.find("xl/") != std::string_view::npos)
            return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        if (bytes.find("ppt/") != std::string_view::npos)
            return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    }
    return "application/zip";
}

bool IsBitmap(std::string_view bytes) {
    // Byte 14 is the low byte of the info header size, and bytes 15 to 17 must be zero, so the
    // whole size is one of the six listed values.
    if (!Begins(bytes, "BM") || bytes.size() < 18) return false;
    const auto headerSize = static_cast<unsigned char>(bytes[14]);
    return bytes[15] == 0 && bytes[16] == 0 && bytes[17] == 0 &&
           (headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 ||
            headerSize == 124);
}

// Text a person wrote: valid UTF-8 without control characters other than tabs, line
// ends and page breaks.
bool IsText(std::string_view bytes) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // DEL counts as a control byte too; the UTF-8 check runs only once no control byte is
        // found.
        if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F) return false;
    }
    return IsValidUtf8(bytes);
}

std::string SizeText(std::uint64_t bytes) {
    // Whole megabytes of one million bytes, rounded down: 2,500,000 bytes gives "2 MB".
    return std::to_string(bytes / (1000 * 1000)) + " MB";
}

std::string ProblemOfKind(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return "is a folder, not a file";
    if (!S_ISREG(info.st_mode)) return "is not a file but a device or a pipe";
    // A negative size is refused as too large as well.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kLargestAttachmentBytes)
        return "is larger than " + SizeText(kLargestAttachmentBytes);
    return {};
}

// Opens the file for reading without waiting, and only when it is a regular file that
// may be attached; -1 with the problem otherwise.
int OpenAttachment(const std::string& path, AttachmentFileState& state) {
    // The kind is looked at before opening: opening some devices already does something.
    struct stat info {};
    // Only EACCES reads as "cannot be read"; any other failure, such as ENOENT or ENOTDIR, reads
    // as "does not exist".
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        state.problem = errno == EACCES ? "cannot be read" : "does not exist";
        return -1;
    }
    if (state.problem = ProblemOfKind(info); !state.problem.empty()) return -1;
    // O_NONBLOCK keeps a pipe or device swapped in after stat from blocking the open; O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        state.problem = "cannot be read";
        return -1;
    }
    // The name may have been swapped for something else in the meantime.
    if (::fstat(fd, &info) != 0) state.problem = "cannot be read";
    else state.problem = ProblemOfKind(info);
    if (!state.problem.empty()) {
        ::close(fd);
        return -1;
    }
    // Reached only for a regular file within the limit, so the size is not negative.
    state.size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

}  // namespace

std::string ContentTypeOf(std::string_view bytes) {
    if (Begins(bytes, "%PDF-")) return "application/pdf";
    if (Begins(bytes, "\x89PNG\r\n\x1A\n")) return "image/png";
    if (Begins(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
    if (Begins(bytes, "GIF87a") || Begins(bytes, "GIF89a")) return "image/gif";
    if (Begins(bytes, "RIFF") && Begins(bytes, "WEBP", 8)) return "image/webp";
    // The explicit length keeps the NUL bytes, which a plain literal would cut the view short at.
    if (Begins(bytes, std::string_view("II*\0", 4)) || Begins(bytes, std::string_view("MM\0*", 4)))
        return "image/tiff";
    if (IsBitmap(bytes)) return "image/bmp";
    if (Begins(bytes, "PK\x03\x04")) return ZipType(bytes);
    if (Begins(bytes, "\x1F\x8B")) return "application/gzip";
    if (Begins(bytes, "{\\rtf")) return "application/rtf";
    if (Begins(bytes, "%!PS")) return "application/postscript";
    std::string_view text = bytes;
    if (Begins(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!IsText(text)) return "application/octet-stream";
    // Twenty bytes is enough for "begin:vcalendar", the longest prefix tested.
    const std::string start = LowerAscii(text.substr(0, 20));
    if (start.starts_with("begin:vcard")) return "text/vcard";
    if (start.starts_with("begin:vcalendar")) return "text/calendar";
    // Text that is all ASCII gets no charset; any byte of 0x80 or above, already known to be valid
    // UTF-8, adds charset=utf-8.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? "text/plain" : "text/plain; charset=utf-8";
}

// Relative names are joined to listFolder with one slash, and duplicates keep their first place:
// the cell "a.pdf; /x/b.pdf;a.pdf" with folder "/l" gives "/l/a.pdf" and "/x/b.pdf".
std::vector<std::string> AttachmentPaths(std::string_view cell, const std::string& listFolder) {
    std::vector<std::string> paths;
    size_t start = 0;
    // The <= lets the piece after a trailing semicolon be seen; start passes the size only after
    // the last piece.
    while (start <= cell.size()) {
        size_t end = cell.find(';', start);
        if (end == std::string_view::npos) end = cell.size();
        std::string_view name = cell.substr(start, end - start);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        if (!name.empty()) {
            std::string path(name);
            if (!path.starts_with('/') && !listFolder.empty())
                path = listFolder + (listFolder.ends_with('/') ? "" : "/") + path;
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
        }
        start = end + 1;
    }
    return paths;
}

AttachmentFileState LookAtAttachmentFile(const std::string& path) {
    AttachmentFileState state;
    const int fd = OpenAttachment(path, state);
    // The file is closed unread, so the state carries only the problem or the size.
    if (fd >= 0) ::close(fd);
    return state;
}

Attachment ReadAttachmentFile(const std::string& path) {
    AttachmentFileState state;
    const int fd = OpenAttachment(path, state);
    std::string bytes;
    if (fd >= 0) {
        // The size from fstat is only a hint; reading continues to end of file.
        bytes.reserve(static_cast<size_t>(state.size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                state.problem = "cannot be read";
                break;
            }
            if (n == 0) break;
            // The file may have grown since fstat, so the limit is checked before each append and
            // the bytes never exceed it.
            if (bytes.size() + static_cast<size_t>(n) > kLargestAttachmentBytes) {  // it grew while read
                state.problem = "is larger than " + SizeText(kLargestAttachmentBytes);
                break;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
    }
    // Any problem from opening or reading stops the send, and no partial bytes are returned.
    if (!state.problem.empty())
        throw SendError(SendError::Kind::Attachment,
                        "The attachment \"" + path + "\" " + state.problem + ", so the letter was not sent.");
    std::string type = ContentTypeOf(bytes);
    // The type comes from the bytes actually read, not from the file name.
    return {std::string(FileNameOf(path)), std::move(type), std::move(bytes)};
}

}  // namespace quillory::mail
