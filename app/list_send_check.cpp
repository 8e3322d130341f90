#include "app/list_send_check.h"

#include <QFileInfo>
#include <malloc.h>

#include "app/list_recipients.h"
#include "app/recipient_messages.h"
#include "mail/send_check.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

namespace {

std::vector<std::string> Check(const LetterSession& session, const LetterValues& values,
                               const quillory::RecipientListContents& contents) {
    std::unique_ptr<quillory::LetterSources> boxes = session.Sources(values, LetterReader::Mail);
    const bool table = contents.table.has_value();
    return quillory::mail::CheckBeforeSending({
        .recipients = contents.recipients,
        .workingTemplate = *session.WorkingTemplate(),
        .substitutions = session.Substitutions().List(),
        .boxes = *boxes,
        .templateCharset = session.TemplateCharset(),
        .table = table ? &*contents.table : nullptr,
        .columns = table ? &contents.columns : nullptr,
        .templateFolder = LocalPath(QFileInfo(session.CurrentTemplate()).absolutePath()),
        .decodesAsPicture = DecodesAsPicture,
    });
}

}  // namespace

std::vector<std::string> FindListProblems(const LetterSession& session, const LetterValues& values,
                                          const QString& path,
                                          const std::vector<quillory::EntryCaption>& captions) {
    if (!session.WorkingTemplate()) return {};
    std::vector<std::string> findings = Check(session, values, ReadListRecipients(path, session, captions));
    // A long list's recipients were all in memory for a moment: give that memory back.
    malloc_trim(0);
    return findings;
}

bool ConfirmListSend(QWidget* window, const std::vector<std::string>& findings) {
    if (findings.empty()) return true;
    QString text = "Before the letter goes to the list, look at what would go wrong:\n";
    for (const std::string& finding : findings) text += "\n\u2022 " + QString::fromStdString(finding);
    const QList<QPair<QMessageBox::StandardButton, QString>> answers{{QMessageBox::Yes, "Send &anyway"},
                                                                      {QMessageBox::Cancel, "Cancel"}};
    return MessageBoxes::AskChoice(window, "Check before sending", text, answers) == QMessageBox::Yes;
}
