// The e-mail made of a finished letter: the letter with every local picture turned
// into a "cid:" link, the pictures to send along, and the letter's words as plain text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"
#include "mail/attachments.h"

namespace quillory::mail {

// Which picture files a letter may send. A template or letter can name any file; only
// pictures of the template's own folder, and those the person chose, go out.
struct PicturePolicy {
    // Pictures named by the template, its companion file or the letter body must lie
    // in this folder, also after following symbolic links. Empty: anywhere.
    std::string templateFolder;
    // Files the person picked for a picture slot: allowed wherever they lie.
    std::vector<std::string> chosenFiles;
    // True when the bytes decode as a picture. Unset: the content is not looked at.
    std::function<bool(std::string_view bytes)> decodesAsPicture;
    // What was decided for each picture file (the reason to leave it out, or nothing),
    // kept across the messages of one send so that each picture is read and judged
    // once. Not shared between threads. Unset: every message judges afresh.
    std::map<std::string, std::optional<std::string>>* verdicts = nullptr;
};

struct LetterMessageRequest {
    std::string to;
    std::string from;
    std::string subject;     // UTF-8 text; empty leaves the Subject out
    std::string letterFile;  // the letter as assembled, in `charset`
    std::string charset;     // "utf-8" or "windows-1252"; empty: found from the letter
    // Milliseconds since boot, read once per new picture for its content id; the real
    // clock when empty.
    std::function<std::uint32_t()> tickCount;
    PicturePolicy pictures;
    // Who else gets the message, as typed or as a list's cell holds it: several mailboxes
    // separated by "," or ";" (SplitAddressList). The Cc: header names the copies; the
    // blind copies go to the server only, never into the message.
    std::string cc = {};
    std::string bcc = {};
    // Files that go with the letter, after its text and pictures.
    std::vector<Attachment> attachments = {};
};

struct PicturePart {
    std::string storedPath;   // the file read when the message is written (UTF-8)
    std::string fileName;     // the file-name part of the path
    std::string contentType;  // "image/" followed by the path's extension as it stands
    std::string contentId;    // without the angle brackets

    friend bool operator==(const PicturePart&, const PicturePart&) = default;
};

// A picture the letter names that does not travel, and why, as the end of a sentence
// that begins with its path ("is not a picture").
struct LeftOutPicture {
    std::string path;
    std::string reason;

    friend bool operator==(const LeftOutPicture&, const LeftOutPicture&) = default;
};

struct LetterMessage {
    std::string to;
    std::string from;
    std::string subject;
    std::string charset;
    std::vector<std::string> htmlLines;  // the letter's lines, picture paths replaced
    std::vector<PicturePart> pictures;   // in order of first occurrence
    std::string plainText;               // UTF-8, LF line ends
    std::vector<LeftOutPicture> leftOut;  // their sources are emptied in the HTML
    std::vector<std::string> cc = {};   // each a mailbox as typed ("Bo <bo@example.org>")
    std::vector<std::string> bcc = {};  // never written into the message
    // Files that go with the letter after its text and pictures: from a list's
    // Attachment column (ReadAttachmentFile), or bytes the program made, with a name and
    // a type.
    std::vector<Attachment> attachments = {};
};

// The file a picture tag's src value names, as the send reads it: a relative name lies
// in the template's folder. Nothing for a value that names no local file.
std::optional<std::string> PictureFilePath(std::string_view value, Charset charset,
                                           const std::string& templateFolder);

// What becomes of a picture file a letter names: the one judgement that the check
// before a send reports and the send acts on. Only a regular file is ever read, and only
// up to the largest picture a letter sends.
struct PictureVerdict {
    enum class Outcome {
        Sent,
        LeftOut,        // the letter goes without it
        LetterNotSent,  // it cannot be read: the letter naming it is not sent
    };
    Outcome outcome = Outcome::Sent;
    // Why not, as the end of a sentence beginning with the path: "lies outside the
    // template's folder", "is not a file but a device or a pipe", "is larger than 15 MB",
    // "is not a picture", "cannot be read".
    std::string reason;
};
PictureVerdict JudgePictureFile(const std::string& path, const PicturePolicy& policy);

// Reads the letter file back (FileReadError when it cannot) and finds its pictures.
LetterMessage ComposeLetterMessage(const LetterMessageRequest& request);
// The same for a letter already in memory, as assembled; `request.letterFile` is not read.
LetterMessage ComposeLetterMessage(const LetterMessageRequest& request, std::string_view letter);

// Milliseconds since boot, wrapping after 49.7 days.
std::uint32_t TickCountNow();

} // namespace quillory::mail
