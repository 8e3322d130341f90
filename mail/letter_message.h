// The e-mail made of a finished letter: the letter file's lines with every picture
// reference turned into a "cid:" link, and the pictures to send along.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quillory::mail {

struct LetterMessageRequest {
    std::string to;
    std::string from;
    std::string subject;     // UTF-8 text; empty leaves the Subject out
    std::string letterFile;  // the letter as assembled, in `charset`
    std::string charset;     // "utf-8" or "windows-1252"; empty: found from the letter
    // Milliseconds since boot, read once per new picture for its content id; the real
    // clock when empty.
    std::function<std::uint32_t()> tickCount;
};

struct PicturePart {
    std::string storedPath;   // the file read when the message is written
    std::string fileName;     // the file-name part of the path
    std::string contentType;  // "image/" followed by the path's extension as it stands
    std::string contentId;    // without the angle brackets

    friend bool operator==(const PicturePart&, const PicturePart&) = default;
};

inline constexpr const char* kPlainTextLine = "This is an important and valuable message.";

struct LetterMessage {
    std::string to;
    std::string from;
    std::string subject;
    std::string charset;
    std::vector<std::string> htmlLines;  // the letter's lines, picture paths replaced
    std::vector<PicturePart> pictures;   // in order of first occurrence
};

// Reads the letter file back (FileReadError when it cannot) and finds its pictures.
LetterMessage ComposeLetterMessage(const LetterMessageRequest& request);

// Milliseconds since boot, wrapping after 49.7 days.
std::uint32_t TickCountNow();

} // namespace quillory::mail
