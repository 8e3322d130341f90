#include "app/list_send_start.h"

#include "app/list_send_report.h"
#include "mail/list_sender.h"
#include "mail/send_journal.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::SendOutcome;

ListSendStart ChooseListSendStart(QWidget* window, const QString& listFile, int lineCount) {
    ListSendStart start;
    for (int line = 1; line <= lineCount; ++line) start.lines << line;
    quillory::mail::JournalState journal;
    try {
        journal = quillory::mail::JournalState::FromFile(LocalPath(ListSendReport::JournalPath(listFile)));
        if (journal.Empty() || !quillory::mail::JournalFitsList(LocalPath(listFile), journal)) return start;
    } catch (const std::exception&) {
        return start;  // an unreadable journal: the list is sent from the top, as without one
    }
    QList<int> untried, failed;
    for (int line = 1; line <= lineCount; ++line) {
        auto outcome = journal.Outcome(static_cast<std::size_t>(line));
        if (!outcome)
            untried << line;
        else if (*outcome != SendOutcome::Sent)
            failed << line;
    }
    if (untried.isEmpty() && failed.isEmpty()) return start;

    QList<QPair<QMessageBox::StandardButton, QString>> answers;
    if (!untried.isEmpty()) answers.append({QMessageBox::Yes, "&Resume where it stopped"});
    if (!failed.isEmpty()) answers.append({QMessageBox::Retry, "Send to the &failed ones only"});
    answers.append({QMessageBox::Ok, "&Start again"});
    answers.append({QMessageBox::Cancel, "Cancel"});
    const QString text =
        QString(
            "This list was sent before: %1 sent, %2 failed, %3 not tried yet. Go on where that "
            "send stopped, send to the failed addresses only, or start again from the top?")
            .arg(journal.SentCount())
            .arg(failed.size())
            .arg(untried.size());
    switch (MessageBoxes::AskChoice(window, "Send to the list", text, answers)) {
        case QMessageBox::Yes:
            start.fresh = false;
            start.lines = untried;
            break;
        case QMessageBox::Retry:
            start.fresh = false;
            start.lines = failed;
            break;
        case QMessageBox::Ok:
            break;
        default:
            start.go = false;
    }
    return start;
}
