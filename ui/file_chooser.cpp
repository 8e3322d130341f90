/*
 * Combines a line edit and a browse button. The button only forwards browseRequested, and the
 * owner opens the dialog and passes the result to SetChosenPath. changed is emitted when the user
 * types or when SetChosenPath takes a new path, but not for ShowPath.
 */
#include "ui/file_chooser.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

FileChooser::FileChooser(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setAccessibleName(accessibleName);
    browse_ = new QToolButton(this);
    browse_->setText("...");
    browse_->setAccessibleName("Browse for " + accessibleName);
    browse_->setToolTip("Browse");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_, 1);
    layout->addWidget(browse_);
    connect(browse_, &QToolButton::clicked, this, &FileChooser::browseRequested);
    // textEdited, not textChanged, is used so that setText calls do not count as user changes.
    connect(edit_, &QLineEdit::textEdited, this, &FileChooser::changed);
}

QString FileChooser::FileName() const { return edit_->text(); }

void FileChooser::ShowPath(const QString& path) {
    // Blocking the edit's signals keeps this setText from reaching any listener until the end of
    // the scope.
    QSignalBlocker block(edit_);
    edit_->setText(path);
}

void FileChooser::SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }

void FileChooser::SetChosenPath(const QString& path) {
    // An empty path, as a cancelled dialog gives, or the path already shown, changes nothing and
    // emits nothing.
    if (path.isEmpty() || path == edit_->text()) return;
    ShowPath(path);
    emit changed(path);
}
