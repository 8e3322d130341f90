// The program's file dialogs. Tests can answer them in advance instead of a person, as
// they can the message boxes.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace FileDialogs {

// The file chosen to read, or an empty text when the person cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter);
// The file chosen to write; a name without an extension gets `defaultSuffix`.
QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                         const QString& defaultSuffix = {});

// When set, no dialog is shown: the responder gets the dialog's caption and the folder or
// file it starts at, and returns the chosen path (empty for Cancel).
using Responder = std::function<QString(const QString& caption, const QString& start)>;
void SetResponder(Responder responder);

}  // namespace FileDialogs
