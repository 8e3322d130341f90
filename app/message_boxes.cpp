/*
 * Shows modal message boxes through a single helper, Ask, which each public function calls with
 * its own icon, caption and buttons. A process-wide responder set with SetResponder answers in
 * place of any box while it is set. It receives only the caption and text, and its return value is
 * used as the pressed button. AskOkCancel and AskYesNo turn that button into true only for Ok or
 * Yes.
 */
#include "app/message_boxes.h"

#include <QApplication>

namespace MessageBoxes {

namespace {

// A function-local static is created on first use and stays empty until SetResponder gives it a
// value.
Responder& CurrentResponder() {
    static Responder responder;
    return responder;
}

QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text, QMessageBox::StandardButtons buttons) {
    if (CurrentResponder()) return CurrentResponder()(caption, text);
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    // exec() returns the standard button that closed the box, which is cast back to its enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void ShowWarning(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void ShowError(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void ShowMessage(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text) {
    return Ask(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    return Ask(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// Passing a responder that tests false brings the real boxes back.
void SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

} // namespace MessageBoxes
