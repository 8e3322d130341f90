// "Template Loading": the loading log above an editable grid of the loaded template's
// companion lines, with Save and OK. Closing it only hides it.
#pragma once

#include <QDialog>

#include "app/substitution_model.h"

class QPlainTextEdit;
class QPushButton;
class QTableView;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

    SubstitutionModel& Substitutions() { return model_; }
    void LogLine(const QString& text);
    void ShowAndRaise();
    // The file the "Save" button writes: the companion file of the loaded template.
    void SetCompanionFile(const QString& path) { companionFile_ = path; }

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

    SubstitutionModel model_;
    QString companionFile_;
};
