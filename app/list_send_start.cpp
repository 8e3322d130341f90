#include "app/list_send_start.h"

#include <malloc.h>

#include "mail/send_journal.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::ListStart;
using quillory::mail::SendOutcome;

ListToSend ListToSendFrom(quillory::RecipientListContents contents, const QString& path) {
    ListToSend list;
    list.table = contents.table.has_value();
    if (list.table) {
        list.recipients =
            std::make_unique<quillory::mail::RecipientVectorSource>(std::move(contents.recipients));
        return list;
    }
    contents = {};
    malloc_trim(0);  // a long list's lines were all in memory for a moment: give that memory back
    list.recipients = std::make_unique<quillory::mail::AddressLineSource>(LocalPath(path));
    return list;
}

ListSendStart ChooseListSendStart(QWidget* window, quillory::mail::RecipientSource& recipients,
                                  const QString& journalPath) {
    ListSendStart start;
    quillory::mail::JournalState journal;
    try {
        journal = quillory::mail::JournalState::FromFile(LocalPath(journalPath));
        if (journal.Empty() || !quillory::mail::JournalFitsList(recipients, journal)) return start;
    } catch (const std::exception&) {
        return start;  // an unreadable journal: the list is sent from the top, as without one
    }
    std::size_t untried = 0, failed = 0;
    for (std::size_t number = 1; number <= recipients.Count(); ++number) {
        auto outcome = journal.Outcome(number);
        if (!outcome)
            ++untried;
        else if (*outcome != SendOutcome::Sent)
            ++failed;
    }
    if (untried == 0 && failed == 0) return start;

    QList<QPair<QMessageBox::StandardButton, QString>> answers;
    if (untried > 0) answers.append({QMessageBox::Yes, "&Resume where it stopped"});
    if (failed > 0) answers.append({QMessageBox::Retry, "Send to the &failed ones only"});
    answers.append({QMessageBox::Ok, "&Start again"});
    answers.append({QMessageBox::Cancel, "Cancel"});
    const QString text =
        QString(
            "This list was sent before: %1 sent, %2 failed, %3 not tried yet. Go on where that "
            "send stopped, send to the failed addresses only, or start again from the top?")
            .arg(journal.SentCount())
            .arg(failed)
            .arg(untried);
    switch (MessageBoxes::AskChoice(window, "Send to the list", text, answers)) {
        case QMessageBox::Yes:
            start.start = ListStart::Resume;
            break;
        case QMessageBox::Retry:
            start.start = ListStart::FailedOnly;
            break;
        case QMessageBox::Ok:
            break;
        default:
            start.go = false;
    }
    return start;
}
