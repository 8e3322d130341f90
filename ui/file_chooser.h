// A text box naming a file, with a browse button beside it.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class FileChooser : public QWidget {
    Q_OBJECT
public:
    FileChooser(const QString& accessibleName, QWidget* parent = nullptr);

    QString FileName() const;
    // Shows a path without announcing a change (a program's own setting never loads).
    void ShowPath(const QString& path);
    void SetReadOnly(bool readOnly);
    QLineEdit* Edit() const { return edit_; }
    QToolButton* BrowseButton() const { return browse_; }

signals:
    // The browse button was pressed; the owner opens its dialog.
    void browseRequested();
    // The user changed the text (typing, or a dialog result given to SetChosenPath).
    void changed(const QString& path);

public:
    // A path chosen in a dialog: taken and announced when it differs from the text.
    void SetChosenPath(const QString& path);

private:
    QLineEdit* edit_;
    QToolButton* browse_;
};
