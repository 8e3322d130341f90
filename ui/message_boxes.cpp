/*
 * Every box goes through Ask or AskChoice. Each first checks one shared DetailResponder and
 * otherwise runs a modal QMessageBox. SetResponder wraps the two-argument Responder into a
 * DetailResponder that ignores the detail text, so only one responder is active at a time. Setting
 * either kind replaces the other. The bool helpers turn the button pressed into true only for the
 * affirmative button.
 */
#include "ui/message_boxes.h"

#include <QApplication>
#include <QPushButton>

namespace MessageBoxes {

namespace {

// Static, so every box function and both setters share the same responder.
DetailResponder& CurrentResponder() {
    static DetailResponder responder;
    return responder;
}

QMessageBox::StandardButton Ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                const QString& detail = {}) {
    // Whatever button the responder returns is passed straight back, even one the box does not
    // offer.
    if (CurrentResponder()) return CurrentResponder()(caption, text, detail);
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    // With an empty detail the box gets no detail section.
    if (!detail.isEmpty()) box.setDetailedText(detail);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void ShowWarning(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

void ShowWarning(QWidget* parent, const QString& text, const QString& detail) {
    Ask(parent, QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, detail);
}

void ShowError(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
}

void ShowMessage(QWidget* parent, const QString& text) {
    Ask(parent, QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok);
}

bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text) {
    // Cancel, or any other button a responder returns, gives false.
    return Ask(parent, QMessageBox::Warning, caption, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
    return Ask(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text) {
    return Ask(parent, QMessageBox::Question, caption, text,
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
}

QMessageBox::StandardButton AskChoice(QWidget* parent, const QString& caption, const QString& text,
                                      const QList<QPair<QMessageBox::StandardButton, QString>>& answers) {
    // The responder gets an empty detail and never sees the labels, so it answers with the
    // standard button that stands for an answer.
    if (CurrentResponder()) return CurrentResponder()(caption, text, {});
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    // Each answer adds its standard button, with that button's role, and the label replaces the
    // button's own text; exec then returns the standard button of the one clicked.
    for (const auto& [button, label] : answers) box.addButton(button)->setText(label);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool AskCloseOrCancel(QWidget* parent, const QString& caption, const QString& text) {
    return Ask(parent, QMessageBox::Warning, caption, text, QMessageBox::Close | QMessageBox::Cancel) ==
           QMessageBox::Close;
}

std::optional<QMessageBox::StandardButton> AnswerGivenInAdvance(const QString& caption, const QString& text,
                                                                const QString& detail) {
    if (!CurrentResponder()) return std::nullopt;
    QMessageBox::StandardButton answer = CurrentResponder()(caption, text, detail);
    // NoButton means the test works the window itself, so it is reported like having no responder.
    if (answer == QMessageBox::NoButton) return std::nullopt;
    return answer;
}

void SetDetailResponder(DetailResponder responder) {
    CurrentResponder() = std::move(responder);
}

void SetResponder(Responder responder) {
    // An empty responder clears the slot. Wrapping it would leave a non-empty function that fails
    // when called.
    if (!responder) {
        CurrentResponder() = {};
        return;
    }
    CurrentResponder() = [responder = std::move(responder)](const QString& caption, const QString& text,
                                                            const QString&) {
        return responder(caption, text);
    };
}

}  // namespace MessageBoxes
