#include "app/list_send_check.h"

#include "app/recipient_messages.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

quillory::mail::SendCheckResult FindListProblems(const LetterSession& session, const LetterValues& values,
                                                 const quillory::RecipientListContents& contents,
                                                 const std::vector<quillory::EntryCaption>& captions) {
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
        .captions = &captions,
    });
}

bool ConfirmListSend(QWidget* window, const quillory::mail::SendCheckResult& check) {
    if (check.findings.empty()) return true;
    QString text = "Before the letter goes to the list, look at what would go wrong:\n";
    for (const auto& finding : check.findings) text += "\n\u2022 " + QString::fromStdString(finding.summary);
    const QList<QPair<QMessageBox::StandardButton, QString>> answers{{QMessageBox::Yes, "Send &anyway"},
                                                                      {QMessageBox::Cancel, "Cancel"}};
    return MessageBoxes::AskChoice(window, "Check before sending", text, answers) == QMessageBox::Yes;
}
