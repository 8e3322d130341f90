// The record of a list send: what the send sends, kept beside the list's journal from
// the moment the send starts from the top, so that a resume (after a kill, a restart or
// a failure) sends the letter as it stood when the send began, whatever the boxes,
// pictures or settings hold by then. The journal says who has the letter; the record
// says what the letter is.
//
// A record is a folder ("<list>.send" beside the list, or in the state folder where the
// journal would go there too) holding the file "letter.record" and a folder "files" with
// a copy of the letter body and of each picture of the four slots, under its content's
// SHA-256 ("files/<hash>/<file name>"): a picture changed or deleted later does not change
// the letter. A send that sends the letter as a PDF attachment keeps each recipient's
// PDF in its folder "pdf". The record file is written to a temporary file and renamed into place, and
// nothing of a record is ever written through a symbolic link.
//
// The record file: the line "quillory send record 1", then fields, each a line
// "<name> <length>" followed by exactly <length> bytes and a line break, and last the
// field "end". The mail password is never part of it.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "mail/smtp_server.h"

namespace quillory::mail {

// A record that cannot be used: damaged, cut short, or missing a file it names. The
// message is a sentence a person can read.
class SendRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file of the letter (the letter body, a slot's picture) as the send began.
struct RecordedFile {
    std::string path;  // where it was when the send began (UTF-8); empty: none
    std::string hash;  // SHA-256 of its bytes, in hex; empty: it could not be read then
};

struct RecordedPicture {
    RecordedFile file;
    int width = 0, height = 0;    // the slot's picture size
    bool chosenByPerson = false;  // rather than named by the template
};

struct SendRecord {
    std::time_t started = 0;
    // The template: its file, how the program names it, the working template's bytes,
    // the companion values (the SubstitutionList's bytes) and the letter's charset.
    std::string templatePath;
    std::string templateTitle;
    std::string workingTemplate;
    std::string substitutions;
    std::string charset;                 // such as "utf-8"
    std::string companionCharset;        // the companion file's, as a table list reads it
    std::map<int, std::string> entries;  // the boxes' texts by tag (UTF-8)
    std::vector<std::pair<int, std::string>>
        captions;  // the boxes' captions by tag, as the list matched them
    RecordedFile letterBody;
    std::array<RecordedPicture, 4> pictures;
    std::string subject, from;  // UTF-8
    bool fillSubject = false;   // the subject's fields are filled per recipient
    std::string cc, bcc;        // the Email page's Cc and Bcc boxes (UTF-8), for rows without their own
    // The letter goes as a PDF attachment (the PDFs lie in SendRecordPdfFolder) with the
    // message this letter body file holds.
    bool asPdf = false;
    RecordedFile pdfMessage;
    // The list: its path, what it held when the send began (size and SHA-256), and the
    // field matching the person chose for it (tag -> column titles), when they did.
    std::string listPath;
    std::string listIdentity;
    std::optional<std::map<int, std::vector<std::string>>> fieldChoices;
    // How the messages go: the server without its password, and the pacing.
    SmtpServer server;
    bool keepConnection = false;
    bool repeatsToo = false;  // each row of a repeated address gets its own letter
    int messagesPerMinute = 0;
    int retryPauseSeconds = 0;  // 0: the sender's own pause

    // The record's copy of a file it names.
    std::string StoredPath(const std::string& folder, const RecordedFile& file) const;
};

// SHA-256 of the bytes, in lower-case hex.
std::string ContentHash(std::string_view bytes);
// "<size>:<SHA-256>" of a list's bytes.
std::string ListIdentity(std::string_view bytes);

std::string WriteSendRecordBytes(const SendRecord& record);
// Throws SendRecordError naming `where` when the bytes are not a whole record.
SendRecord ReadSendRecordBytes(std::string_view bytes, const std::string& where);

// Where the record of a list's send lies: beside the list, or in the state folder.
struct SendRecordPlaces {
    std::string beside;  // "<list>.send"
    std::string kept;    // in the state folder; empty when none is known
    // The record of the latest send: the state folder's when there is one.
    std::string Current() const;
};
SendRecordPlaces SendRecordPlacesFor(const std::string& listPath);

// Writes the record of a send that starts now: copies the letter body and the slots'
// pictures (read from their `path`s; a file that cannot be read keeps an empty hash)
// into the folder and replaces its record file. Beside the list where that can be done
// safely, else in the state folder. Returns the folder. Throws FileCreateError when no
// place will do.
std::string WriteSendRecord(const SendRecordPlaces& places, SendRecord record);

// Reads the record in `folder` and checks every file it names: each must be in the
// record's folder, a plain file with the bytes it had. Throws SendRecordError with a
// sentence when the record is damaged or a file is missing or changed; nothing when the
// folder holds no record.
std::optional<SendRecord> ReadSendRecord(const std::string& folder);

// The folder of a record that holds each recipient's letter as a PDF (LetterPdfFile),
// made when missing. Throws FileCreateError when it cannot be made safely.
std::string SendRecordPdfFolder(const std::string& folder);

// Forgets a record: its file and its copies. The journal is left alone.
void RemoveSendRecord(const std::string& folder);

}  // namespace quillory::mail
