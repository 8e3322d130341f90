// The messages of one send: each recipient's letter assembled from the values as they
// stood when the send began, with that recipient's own values in place of the boxes'
// texts, composed with its pictures and written as the server gets it. Made on the
// user-interface thread, then used by one thread at a time (the send's worker).
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>

#include "app/letter_session.h"
#include "engine/recipient_fields.h"
#include "mail/letter_message.h"
#include "mail/list_sender.h"

// True when the bytes are a picture Qt can decode: what a message may carry inline.
bool DecodesAsPicture(std::string_view bytes);

// Which pictures the letters made of `values` may send: those of the template's folder
// and those the person chose.
quillory::mail::PicturePolicy PicturePolicyOf(const LetterSession& session, const LetterValues& values);

// What goes with each letter of a send besides the letter itself.
struct LetterExtras {
    // The Email page's Cc and Bcc boxes (UTF-8): the copies of the recipients whose own
    // Cc or Bcc cell is empty.
    std::string cc, bcc;
    // Where a relative name in the list's Attachment column starts: the list's folder.
    std::string listFolder;
};

// A letter sent as a PDF attachment: each recipient's PDF lies in `folder`
// (LetterPdfFile), goes as "<templateName> - <name>.pdf" and rides on the message that
// `message` holds (a letter body file's HTML, in the template's charset).
struct PdfLetters {
    std::string folder;
    std::string message;
    std::string templateName;
};

class RecipientMessages {
public:
    // `from` and `subject` as typed; with `fillSubject`, the subject's field directives
    // are filled per recipient.
    RecipientMessages(const LetterSession& session, LetterValues values, const QString& from,
                      const QString& subject, bool fillSubject);
    // The same from a copy of what assembly reads, such as a send's record.
    RecipientMessages(LetterSnapshot snapshot, LetterValues values, quillory::mail::PicturePolicy pictures,
                      const QString& from, const QString& subject, bool fillSubject);

    void SetExtras(LetterExtras extras) { extras_ = std::move(extras); }
    // From now on each letter goes as a PDF attachment (nothing: as the message itself).
    void SetPdfLetters(std::optional<PdfLetters> pdf) { pdf_ = std::move(pdf); }

    // The composed message for one recipient: with the copies of their Cc and Bcc cells
    // (or the boxes') and the files of their Attachment cell, read now. Throws what
    // assembly throws, and SendError when an attachment cannot be read.
    quillory::mail::LetterMessage Compose(const quillory::Recipient& recipient);
    // The message as the server gets it, with its envelope. Throws SendError of kind
    // Address when a copy goes to no e-mail address: such a letter is not sent.
    quillory::mail::OutgoingLetter Write(const quillory::Recipient& recipient);
    // The letter of the latest composition, as assembled (in the template's charset).
    const std::string& LastLetter() const { return lastLetter_; }

private:
    LetterSnapshot snapshot_;
    LetterValues values_;
    std::string from_, subject_;
    bool fillSubject_;
    quillory::mail::PicturePolicy pictures_;
    LetterExtras extras_;
    std::optional<PdfLetters> pdf_;
    std::map<std::string, std::optional<std::string>> verdicts_;  // each picture judged once per send
    std::string lastLetter_;
};
