// A recipient list with columns shown as a table: the header row gives the column
// titles, every further row is one recipient. Cells are edited in place; rows are added,
// removed and moved by buttons and keys; a column's title is changed in the title box
// and columns are added at the end. Each row's header gives its number and whose row it is
// (the name, else the address), so that it stays in view while the table scrolls sideways.
// The list keeps the way its file was written: rows nobody edited are saved byte for byte
// as they came.
#pragma once

#include <QWidget>

#include "engine/recipient_table.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

class RecipientTableEditor : public QWidget {
    Q_OBJECT
public:
    explicit RecipientTableEditor(QWidget* parent = nullptr);

    // Shows the table; the changed mark clears.
    void SetTable(quillory::RecipientTable table);
    // The table as edited, in the layout it was read in. A row keeps the fields it had,
    // and more when a cell beyond them was filled.
    quillory::RecipientTable Table() const;
    const quillory::TableLayout& Layout() const { return table_.layout; }
    // Commits the text of a cell still being edited, as leaving the cell would.
    void FinishEditing();
    // Set by any edit of a cell or title, and by adding, removing or moving a row or
    // adding a column.
    bool IsModified() const { return modified_; }
    // The table as shown was saved: the changed mark clears.
    void MarkSaved() { modified_ = false; }
    // A contact file (.vcf) is shown to look at: its cells and rows cannot be changed.
    bool IsReadOnly() const { return table_.layout.format == quillory::RecipientListFormat::VCard; }

    QTableWidget* Grid;
    QPushButton* AddRowBtn;     // Alt+A or Ctrl+Insert: a new row below the current one
    QPushButton* RemoveRowBtn;  // Alt+M or Ctrl+Delete: removes the current row
    QPushButton* MoveUpBtn;     // Alt+U or Alt+Up
    QPushButton* MoveDownBtn;   // Alt+D or Alt+Down
    QPushButton* AddColumnBtn;  // Alt+N or Ctrl+Shift+Insert: a new column at the end
    QLineEdit* ColumnTitleEdit;  // Alt+T: the current column's title; Enter or leaving it renames

public slots:
    void AddRowBtnClick();
    void RemoveRowBtnClick();
    void MoveUpBtnClick() { MoveCurrentRow(-1); }
    void MoveDownBtnClick() { MoveCurrentRow(1); }
    void AddColumnBtnClick();

private:
    QPushButton* AddButton(const QString& caption, const QKeySequence& key, const QString& what);
    // `sourceRow`: the row of the file the fields come from, -1 for a row added here.
    void FillRow(int row, const std::vector<std::string>& fields, int sourceRow);
    void MoveCurrentRow(int by);
    void UpdateButtons();
    void RenameCurrentColumn();
    void RowEdited(int row);
    // The columns whose cells name the recipient: the first whose title is a whole name
    // ("Name", "Display Name"), else those of the given and the family name.
    void FindNameColumns();
    // The row headers of rows `from` to `to` (-1: the last), numbered from 1.
    void LabelRows(int from, int to = -1);

    quillory::RecipientTable table_;  // the header, layout and address column of the list shown
    bool modified_ = false;
    int titleColumn_ = -1;  // the column whose title the title box shows
    std::vector<int> nameColumns_;
};
