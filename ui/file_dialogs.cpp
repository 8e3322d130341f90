/*
 * Shows modal Qt file dialogs for opening and saving. When a test responder is set, its answer is
 * returned and no dialog appears. Both choose functions share one responder slot, and SetResponder
 * replaces it.
 */
#include "ui/file_dialogs.h"

#include <QFileDialog>

namespace FileDialogs {

namespace {

// Function-local static, made on first use and shared by Choose and SetResponder.
Responder& CurrentResponder() {
    static Responder responder;
    return responder;
}

QString Choose(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption, const QString& start,
               const QString& filter, const QString& defaultSuffix) {
    // The responder sees only caption and start, so the filter, the mode and the default suffix
    // play no part in its answer.
    if (CurrentResponder()) return CurrentResponder()(caption, start);
    QFileDialog dialog(parent, caption, start, filter);
    dialog.setAcceptMode(mode);
    // Opening accepts only a file that exists; saving accepts any name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Cancel, or an accepted dialog with no file selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& caption, const QString& start,
                         const QString& filter) {
    return Choose(parent, QFileDialog::AcceptOpen, caption, start, filter, {});
}

QString ChooseFileToSave(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                         const QString& defaultSuffix) {
    return Choose(parent, QFileDialog::AcceptSave, caption, start, filter, defaultSuffix);
}

void SetResponder(Responder responder) {
    // Passing an empty function brings back the real dialogs.
    CurrentResponder() = std::move(responder);
}

}  // namespace FileDialogs
