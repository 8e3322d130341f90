/*
 * For each list send noted in the session, reads its record and list, reviews its journal, and
 * when someone is left asks whether to resume, show or discard it. Show previews the letter and
 * asks again; Resume gives the sender a SendOrder built from the recorded server and ends the
 * offers; Discard removes the record and the note; closing the box leaves both until the next
 * start. A record that cannot be read, or a send with nobody left, is forgotten without being
 * offered.
 */
#include "app/unfinished_send_offer.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/password_store.h"
#include "mail/send_journal_place.h"
#include "ui/browser_pane.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

namespace {

constexpr const char* kCaption = "Unfinished send";

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Where the send goes on: those never tried, else the failed ones, else the unknown ones.
quillory::mail::ListStart ResumeStart(const quillory::mail::JournalReview& review) {
    // For example, 3 not tried and 2 failed gives Resume; 0 not tried and 2 failed gives
    // FailedOnly; 0 of both gives FailedAndUnknown.
    if (review.notTried > 0) return quillory::mail::ListStart::Resume;
    if (review.failed > 0) return quillory::mail::ListStart::FailedOnly;
    return quillory::mail::ListStart::FailedAndUnknown;
}

// The first recipient the send would go on with.
std::optional<quillory::Recipient> FirstToGo(quillory::mail::RecipientSource& list,
                                             const quillory::mail::JournalReview& review) {
    // The list is restarted so the walk begins at its first recipient, even when it has been read
    // before.
    list.Restart();
    quillory::Recipient recipient;
    std::size_t number = 0;
    const auto start = ResumeStart(review);
    while (list.Next(recipient, number)) {
        const std::size_t first = review.addresses.FirstWithAddressOf(number);
        // A row is judged only when FirstWithAddressOf gives its own number, so each address is
        // judged once; a result of 0 or another row's number skips the row.
        if (first == 0 || first != number) continue;
        const auto outcome = review.journal.OutcomeAt(first);
        // On Resume, a recipient with no outcome yet goes. Otherwise a refused or failed outcome
        // goes, and an unknown one goes too under FailedAndUnknown.
        const bool go = start == quillory::mail::ListStart::Resume
                            ? !outcome
                            : outcome && (*outcome == quillory::mail::SendOutcome::Refused ||
                                          *outcome == quillory::mail::SendOutcome::Failed ||
                                          (start == quillory::mail::ListStart::FailedAndUnknown &&
                                           *outcome == quillory::mail::SendOutcome::Unknown));
        if (go) return recipient;
    }
    // When no recipient matches, Show opens no preview and the question is asked again.
    return std::nullopt;
}

void ShowRecordedLetter(QWidget* window, const RecordedSend& send, const quillory::Recipient& recipient) {
    QDialog dialog(window);
    dialog.setWindowTitle(QString("The letter to %1, as it will go out").arg(Text(recipient.address)));
    dialog.setAccessibleName(dialog.windowTitle());
    auto* layout = new QVBoxLayout(&dialog);
    auto* pane = new BrowserPane(&dialog);
    pane->setAccessibleName("Letter");
    // The pane is given the template's folder and the send's folder as the paths it may read.
    pane->SetReadablePaths(
        {QFileInfo(Text(send.record.templatePath)).absolutePath(), FromLocalPath(send.folder)});
    const std::string letter = RecordedLetterForPane(send, recipient);
    // The recorded letter is shown in the charset that the record names.
    pane->ShowInBrowser(QByteArray(letter.data(), static_cast<qsizetype>(letter.size())),
                        quillory::Charset(send.record.charset));
    layout->addWidget(pane);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(800, 600);
    dialog.exec();
}

// Resume, Show or Discard; closing the box (Escape, the window's close button) answers Close.
QMessageBox::StandardButton Ask(QWidget* window, const QString& text) {
    // An answer given in advance is returned without showing any box.
    if (auto answer = MessageBoxes::AnswerGivenInAdvance(kCaption, text, {})) return *answer;
    QMessageBox box(QMessageBox::Question, kCaption, text, QMessageBox::NoButton, window);
    box.setAccessibleName(kCaption);
    box.setAccessibleDescription(text);
    box.addButton(QMessageBox::Yes)->setText("&Resume");
    box.addButton(QMessageBox::Open)->setText("S&how");
    box.addButton(QMessageBox::Discard)->setText("&Discard");
    box.setDefaultButton(QMessageBox::Yes);
    QPushButton* later = box.addButton(QMessageBox::Close);
    later->hide();  // no button of its own: closing the box decides later
    // The hidden Close button is the escape button, so Escape gives Close.
    box.setEscapeButton(later);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    // When the box is closed with no button clicked, the answer is Close.
    return clicked ? box.standardButton(const_cast<QAbstractButton*>(clicked)) : QMessageBox::Close;
}

}  // namespace

QString UnfinishedSendSentence(const quillory::mail::SendRecord& record,
                               const quillory::mail::JournalReview& review,
                               std::optional<std::time_t> stopped, std::time_t now) {
    // Without a known stop time, the time the send started is used instead.
    QString tail =
        StoppedSentence(review, stopped ? stopped : std::optional<std::time_t>(record.started), now);
    // Three characters are removed, which assumes the sentence begins with "It ".
    tail.remove(0, QString("It ").size());  // "It stopped 12 minutes ago ..." -> "stopped 12 minutes ago ..."
    return QString("The letter \"%1\" to %2 %3")
        .arg(Text(record.templateTitle), QFileInfo(Text(record.listPath)).fileName(), tail);
}

void OfferUnfinishedSends(QWidget* window, LetterSession& session, LetterSender& sender, EmailPage& email) {
    for (const QString& listFile : NotedListSends(session)) {
        // While the sender is busy no further send is offered; the sends not yet reached stay
        // noted for the next start.
        if (sender.Busy()) return;
        std::optional<RecordedSend> send;
        quillory::mail::JournalReview review;
        ListToSend list;
        try {
            send = ListSendRecordOf(listFile);
            if (!send) {
                // A noted list with no record is forgotten.
                ForgetListSend(session, listFile);
                continue;
            }
            list = RecordedList(send->record);
            review = quillory::mail::ReviewJournal(
                *list.recipients, quillory::mail::JournalPlacesFor(send->record.listPath).Current());
        } catch (const std::exception& error) {
            // A record that cannot be used, or a list that is gone: said, and not offered again.
            MessageBoxes::ShowMessage(window, QString::fromUtf8(error.what()));
            ForgetListSend(session, listFile);
            continue;
        }
        // A journal that leaves nobody untried, failed or unknown means the send is finished, so
        // its note is forgotten.
        if (review.notTried == 0 && review.failed == 0 && review.unknown == 0) {
            ForgetListSend(session, listFile);
            continue;
        }
        const QString text = UnfinishedSendSentence(send->record, review, ListSendStopped(listFile));
        for (;;) {
            const QMessageBox::StandardButton answer = Ask(window, text);
            if (answer == QMessageBox::Open) {
                // FirstToGo restarts the list on every Show, so each preview finds the same
                // recipient.
                if (auto first = FirstToGo(*list.recipients, review))
                    ShowRecordedLetter(window, *send, *first);
                continue;  // asked again, Resume within reach
            }
            if (answer == QMessageBox::Yes) {
                // The password of the recorded account, asked of the password store.
                const QString host = Text(send->record.server.host), user = Text(send->record.server.user);
                // Only the recorded host, port and user are filled in; the password comes from the
                // store when a user is recorded, and every other field stays empty.
                SendOrder boxes{
                    {},   {},
                    {},   {},
                    host, Text(send->record.server.port),
                    user, user.isEmpty() ? QString() : email.PasswordStore->PasswordForAccount(host, user), {}};
                sender.ResumeRecordedSend(boxes, listFile, ResumeStart(review));
                // A resumed send ends the offers; any sends after it are offered at the next
                // start.
                return;
            }
            if (answer == QMessageBox::Discard) {
                quillory::mail::RemoveSendRecord(send->folder);
                ForgetListSend(session, listFile);
            }
            // Discard also leaves the loop and goes on to the next noted send.
            break;  // closed: asked again at the next start
        }
    }
}
