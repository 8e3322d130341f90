#include "app/list_send_start.h"

#include <fstream>

#include "app/list_recipients.h"
#include "engine/errors.h"
#include "engine/recipient_table.h"
#include "mail/send_journal.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::ListStart;
using quillory::mail::SendOutcome;

namespace {

// Enough of the file to tell a table from an address list: its first lines, or the whole
// file when it is written in UTF-16.
std::string Beginning(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw quillory::FileReadError(path);
    std::string bytes(64 * 1024, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    if (!file.eof() && !utf16) {
        std::size_t lineEnd = bytes.rfind('\n');
        if (lineEnd != std::string::npos) bytes.resize(lineEnd + 1);
    }
    return bytes;
}

}  // namespace

ListToSend OpenListToSend(const QString& path, const LetterSession& session,
                          const std::vector<quillory::EntryCaption>& captions) {
    const std::string local = LocalPath(path);
    ListToSend list;
    std::string beginning = Beginning(local);
    if (beginning.starts_with("\xFF\xFE") || beginning.starts_with("\xFE\xFF") ||
        quillory::DetectRecipientListFormat(beginning) != quillory::RecipientListFormat::AddressLines) {
        quillory::RecipientListContents contents = ReadListRecipients(path, session, captions);
        list.table = contents.table.has_value();
        list.recipients =
            std::make_unique<quillory::mail::RecipientVectorSource>(std::move(contents.recipients));
    } else {
        list.recipients = std::make_unique<quillory::mail::AddressLineSource>(local);
    }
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
