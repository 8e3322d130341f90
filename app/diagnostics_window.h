// "Template Loading": the loading log above an editable grid of the loaded template's
// companion lines, with Save and OK. Closing it only hides it. The lines are the letter
// session's; the window only shows them.
#pragma once

#include <QDialog>

class LetterSession;
class QPlainTextEdit;
class QPushButton;
class QTableView;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    // Shows and edits the session's SubstitutionList; "Save" writes its companion file.
    void ShowSession(LetterSession& session);
    void LogLine(const QString& text);
    void ShowAndRaise();

    QPlainTextEdit* Memo1;
    QTableView* ValueListEditor1;
    QPushButton* BitBtn2;  // Save
    QPushButton* BitBtn1;  // OK

public slots:
    void BitBtn2Click();
    void BitBtn1Click();

private:
    void AddRow();
    void DeleteSelectedRows();

    LetterSession* session_ = nullptr;
};
