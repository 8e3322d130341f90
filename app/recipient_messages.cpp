/*
 * Builds each recipient's outgoing message for a send. Compose assembles the letter from the
 * snapshot held since construction, fills the subject, picks the copies and attaches the printed
 * PDF and the Attachment cell's files. Write turns that into the server's form, with an envelope
 * whose copy addresses are checked and freed of repeats. The picture rules and their verdicts stay
 * in the object, so a picture judged for one recipient is not judged again for the next.
 */
#include "app/recipient_messages.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <ctime>

#include "app/list_recipients.h"
#include "engine/text_util.h"
#include "mail/letter_pdf.h"
#include "mail/mail_address.h"
#include "mail/message_writer.h"
#include "mail/send_check.h"
#include "mail/send_error.h"
#include "ui/text_codec.h"

namespace {

// The first box of the Addresses page: the recipient's name in the delivered templates.
constexpr int kRecipientNameTag = 1101;

}  // namespace

bool DecodesAsPicture(std::string_view bytes) {
    // Bytes QImage cannot decode, an empty buffer included, count as no picture.
    return !QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))).isNull();
}

quillory::mail::PicturePolicy PicturePolicyOf(const LetterSession& session, const LetterValues& values) {
    quillory::mail::PicturePolicy policy;
    policy.templateFolder = LocalPath(QFileInfo(session.CurrentTemplate()).absolutePath());
    // Only pictures the person chose are listed by file; the template's own pictures are allowed
    // by their folder.
    for (const LetterPicture& picture : values.pictures)
        if (picture.chosenByPerson) policy.chosenFiles.push_back(LocalPath(picture.path));
    policy.decodesAsPicture = DecodesAsPicture;
    return policy;
}

RecipientMessages::RecipientMessages(const LetterSession& session, LetterValues values, const QString& from,
                                     const QString& subject, bool fillSubject)
    : snapshot_(session.Snapshot()),
      values_(std::move(values)),
      from_(Utf8(from)),
      subject_(Utf8(subject)),
      fillSubject_(fillSubject) {
    // Set in the body from values_, since the parameter has already been moved from by then.
    pictures_ = PicturePolicyOf(session, values_);
}

RecipientMessages::RecipientMessages(LetterSnapshot snapshot, LetterValues values,
                                     quillory::mail::PicturePolicy pictures, const QString& from,
                                     const QString& subject, bool fillSubject)
    : snapshot_(std::move(snapshot)),
      values_(std::move(values)),
      from_(Utf8(from)),
      subject_(Utf8(subject)),
      fillSubject_(fillSubject),
      pictures_(std::move(pictures)) {}

quillory::mail::LetterMessage RecipientMessages::Compose(const quillory::Recipient& recipient) {
    const RecipientTexts own = RecipientTextsOf(recipient);
    // The letter is assembled even when a PDF goes in its place, so LastLetter holds this
    // recipient's letter in either case.
    lastLetter_ = snapshot_.Assemble(values_, LetterReader::Mail, own);
    quillory::mail::LetterMessageRequest request;
    request.to = recipient.address;
    request.from = from_;
    request.subject = fillSubject_ ? snapshot_.FillSubject(subject_, values_, own) : subject_;
    request.charset = std::string(quillory::CharsetName(snapshot_.charset));
    request.pictures = pictures_;
    // The verdicts map is a member, so each recipient's request points at the same judgements.
    request.pictures.verdicts = &verdicts_;
    // A recipient's own cell wins over the box.
    auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
    request.cc = blank(recipient.cc) ? extras_.cc : recipient.cc;
    request.bcc = blank(recipient.bcc) ? extras_.bcc : recipient.bcc;
    if (pdf_) {
        // The letter as printed, named after the template and the recipient's name (their
        // first box) or else their address, before the files of their Attachment cell.
        std::string file = quillory::mail::FindLetterPdf(pdf_->folder, recipient);
        // With no PDF found, the expected path is read anyway, so the read error names the file
        // that should be there.
        if (file.empty()) file = pdf_->folder + '/' + quillory::mail::LetterPdfFile(recipient);  // said missing
        quillory::mail::Attachment pdf = quillory::mail::ReadAttachmentFile(file);
        const auto name = recipient.values.find(kRecipientNameTag);
        pdf.fileName = quillory::mail::LetterPdfName(
            pdf_->templateName,
            name != recipient.values.end() && !name->second.empty() ? name->second : recipient.address);
        pdf.contentType = "application/pdf";
        request.attachments.push_back(std::move(pdf));
    }
    for (const std::string& path : quillory::mail::AttachmentPaths(recipient.attachments, extras_.listFolder))
        request.attachments.push_back(quillory::mail::ReadAttachmentFile(path));
    // With a PDF the body is the PDF letter's own message rather than the assembled letter.
    if (pdf_)
        return quillory::mail::ComposeLetterMessage(request,
                                                    quillory::mail::MessageWithPdf(pdf_->message, request.charset));
    return quillory::mail::ComposeLetterMessage(request, lastLetter_);
}

namespace {

// The envelope addresses of the copies; SendError for a copy that is no e-mail address.
// An address the envelope already has (the recipient's, an earlier copy's, in any
// letter case) is not asked for again: the server would deliver the letter twice.
std::vector<std::string> EnvelopeOf(const std::vector<std::string>& copies, const char* kind,
                                    std::vector<std::string>& known) {
    // The first unusable copy throws before the rest are looked at, so no envelope is made for
    // this letter.
    std::vector<std::string> addresses;
    for (const std::string& copy : copies) {
        if (!quillory::mail::IsUsableAddress(copy))
            throw quillory::mail::SendError(quillory::mail::SendError::Kind::Address,
                                            std::string("The ") + kind + " address \"" +
                                                quillory::mail::ShownValue(copy) +
                                                "\" is not an e-mail address, so the letter was not sent.");
        std::string address = quillory::mail::EnvelopeAddress(copy);
        std::string key = quillory::LowerAscii(address);
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        known.push_back(std::move(key));
        addresses.push_back(std::move(address));
    }
    return addresses;
}

}  // namespace

quillory::mail::OutgoingLetter RecipientMessages::Write(const quillory::Recipient& recipient) {
    quillory::mail::LetterMessage message = Compose(recipient);
    // The recipient's address seeds the list, so a Cc that differs from To only in letter case is
    // left off the envelope.
    std::vector<std::string> known = {quillory::LowerAscii(quillory::mail::EnvelopeAddress(message.to))};
    std::vector<std::string> cc = EnvelopeOf(message.cc, "Cc", known);
    // Bcc shares the list with Cc, so an address in both goes only as Cc.
    std::vector<std::string> bcc = EnvelopeOf(message.bcc, "Bcc", known);
    return {quillory::mail::EnvelopeAddress(message.from), quillory::mail::EnvelopeAddress(message.to),
            quillory::mail::WriteMessage(message, std::time(nullptr)), std::move(cc), std::move(bcc)};
}
