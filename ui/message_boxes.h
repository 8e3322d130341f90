// The program's message boxes. Tests can answer them in advance instead of a person.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace MessageBoxes {

// Modal box captioned "Warning" / "Error" with one OK button.
void ShowWarning(QWidget* parent, const QString& text);
// The same warning with `detail` shown in the box as its detail text.
void ShowWarning(QWidget* parent, const QString& text, const QString& detail);
void ShowError(QWidget* parent, const QString& text);
// Modal box captioned with the application title, one OK button.
void ShowMessage(QWidget* parent, const QString& text);
// True for OK / Yes.
bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text);
bool AskYesNo(QWidget* parent, const QString& caption, const QString& text);
// Yes, No or Cancel.
QMessageBox::StandardButton AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text);
// A question answered by one of `answers`: standard buttons (as a responder gets them)
// with the text each shows.
QMessageBox::StandardButton AskChoice(QWidget* parent, const QString& caption, const QString& text,
                                      const QList<QPair<QMessageBox::StandardButton, QString>>& answers);
// True for Close.
bool AskCloseOrCancel(QWidget* parent, const QString& caption, const QString& text);

// For a window of its own that asks a question, as a box does: the answer a responder
// gives in advance, or nothing when no responder is set or it answers NoButton (a test
// that works the window itself).
std::optional<QMessageBox::StandardButton> AnswerGivenInAdvance(const QString& caption, const QString& text,
                                                                const QString& detail);

// When set, boxes are not shown: the responder gets caption and text and returns the
// button pressed.
using Responder = std::function<QMessageBox::StandardButton(const QString& caption, const QString& text)>;
void SetResponder(Responder responder);
// A responder that also gets the box's detail text (empty for a box without one).
using DetailResponder = std::function<QMessageBox::StandardButton(const QString& caption, const QString& text,
                                                                  const QString& detail)>;
void SetDetailResponder(DetailResponder responder);

}  // namespace MessageBoxes
