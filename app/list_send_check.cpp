#include "app/list_send_check.h"

#include "app/recipient_messages.h"
#include "mail/send_check.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

std::vector<std::string> FindListProblems(const LetterSession& session, const LetterValues& values,
                                          const quillory::RecipientListContents& contents) {
    if (!session.WorkingTemplate()) return {};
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
        .pictures = PicturePolicyOf(session, values),
    });
}

bool ConfirmListSend(QWidget* window, const std::vector<std::string>& findings) {
    if (findings.empty()) return true;
    QString text = "Before the letter goes to the list, look at what would go wrong:\n";
    for (const std::string& finding : findings) text += "\n\u2022 " + QString::fromStdString(finding);
    const QList<QPair<QMessageBox::StandardButton, QString>> answers{{QMessageBox::Yes, "Send &anyway"},
                                                                      {QMessageBox::Cancel, "Cancel"}};
    return MessageBoxes::AskChoice(window, "Check before sending", text, answers) == QMessageBox::Yes;
}
