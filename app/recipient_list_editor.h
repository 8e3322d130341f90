// "Recipient List Editor" with Load, Save, Save as and Close: a plain text editor for lists
// of one address a line, and a table for lists with columns (CSV or tab-separated), which
// are saved back to their own file the way they were written.
#pragma once

#include <QDialog>
#include <functional>

#include "engine/charset.h"

class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class RecipientTableEditor;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(const QString& programDir, QWidget* parent = nullptr);

    // The Email page's recipient list path, loaded whenever the window is shown.
    void SetRecipientListPath(std::function<QString()> path) { recipientListPath_ = std::move(path); }
    // Replaces the text or the table by the file; an identical list stays as it is. Throws
    // FileReadError when unreadable and RecipientListError for a table that cannot be read,
    // leaving the editor as it was.
    void LoadList(const QString& path) { Load(path, false); }
    // Writes the text, lines separated by CR LF, or the table in the way it was read
    // (FileCreateError when unwritable; RecipientListError, before anything is written, for a
    // cell the list's charset cannot store).
    void SaveList(const QString& path) const;
    // Whether a list with columns is shown as a table rather than as text.
    bool ShowsTable() const;
    QString DbFolder() const { return programDir_ + "/db/"; }
    // The file the list shown was loaded from or last saved to; empty for a list typed anew.
    QString ListFile() const { return listFile_; }

    QPlainTextEdit* Memo1;
    RecipientTableEditor* TableEditor;
    QPushButton* BitBtn3;  // Close
    QPushButton* BitBtn1;  // Load
    QPushButton* BitBtn2;  // Save (Ctrl+S): to the list's own file
    QPushButton* SaveAsBtn;  // Save as (Ctrl+Shift+S): under a name chosen, starting at the list's own

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void SaveAsBtnClick();

protected:
    // Escape closes the window the ordinary way, with its questions.
    void reject() override { close(); }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // `replaceSame`: also a list identical to the one shown replaces it (and its edits).
    void Load(const QString& path, bool replaceSame);
    // Both true when the list was written.
    bool Save();
    bool SaveAs();
    bool SaveTo(const QString& path);
    bool RefusedAsContactFile();
    // Throws the changes away: the list's own file is shown again, a list typed anew is emptied.
    void Discard();
    bool IsModified() const;
    void LoadTable(std::string_view bytes, const std::string& fileName, bool replaceSame);
    // Wide and tall enough for the table's columns and rows, within the screen.
    void FitTable();
    QStackedWidget* views_;
    QString programDir_;
    quillory::Charset charset_ = quillory::Charset::Utf8;  // of a one-address-a-line list
    bool byteOrderMark_ = false;
    QString listFile_;
    std::function<QString()> recipientListPath_;
};
