/*
 * Shows a recipient list in a QTableWidget while `table_` keeps its file form: the header, layout,
 * address column and each row's text as read. SetTable fills the grid and tags each row's first
 * cell with its field count, its row in the file and an edited mark, then empties `table_.rows`,
 * so from then on the grid alone holds the fields. Table() rebuilds the rows from the grid and
 * reuses a row's stored text only when that row came from the file and was never edited. Row
 * labels come from the columns FindNameColumns picks by title, else from the address column. Each
 * button slot first calls FinishEditing, so a cell still open is committed before rows or columns
 * shift.
 */
#include "app/recipient_table_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Kept on a row's first cell so that they move with the row: how many fields the row had
// in its file, which row of the file it is (-1 for a row added here), and whether a cell
// of it was edited (then it is written anew; otherwise as it came).
constexpr int kFieldCountRole = Qt::UserRole + 1;
constexpr int kSourceRowRole = Qt::UserRole + 2;
constexpr int kEditedRole = Qt::UserRole + 3;

// Enter renames the column and stays here rather than reaching the window's default button.
class ColumnTitleBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base class handles the key first, so Enter still emits returnPressed; accepting the
    // event afterwards stops it from travelling on to a dialog's default button.
    void keyPressEvent(QKeyEvent* event) override {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
    }
};

// Enter on a cell starts editing it, and Enter that ends an edit stays in the table: neither
// reaches the window's default button.
class RecipientGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter with a modifier, or with no current cell, takes the table's usual path.
        if (!enter || event->modifiers() != Qt::NoModifier || !currentIndex().isValid()) {
            QTableWidget::keyPressEvent(event);
            return;
        }
        // An edit starts only when none is open and the cell is editable; in a read-only list,
        // Enter is still accepted and does nothing.
        if (state() != EditingState && (currentIndex().flags() & Qt::ItemIsEditable)) edit(currentIndex());
        event->accept();
    }
};

}  // namespace

RecipientTableEditor::RecipientTableEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("RecipientTableEditor");
    Grid = new RecipientGrid(this);
    Grid->setObjectName("RecipientGrid");
    Grid->setAccessibleName("Recipients, one a row");
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setWordWrap(false);
    // Caps the row headers at about 28 average characters, so long name labels cannot take the
    // width the cells need.
    Grid->verticalHeader()->setMaximumWidth(Grid->fontMetrics().averageCharWidth() * 28);
    Grid->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    AddRowBtn = AddButton("&Add row", QKeySequence(Qt::CTRL | Qt::Key_Insert),
                          "Adds an empty row below the current one");
    RemoveRowBtn =
        AddButton("Re&move row", QKeySequence(Qt::CTRL | Qt::Key_Delete), "Removes the current row");
    MoveUpBtn = AddButton("Move &up", QKeySequence(Qt::ALT | Qt::Key_Up), "Moves the current row up");
    MoveDownBtn = AddButton("Move &down", QKeySequence(Qt::ALT | Qt::Key_Down), "Moves the current row down");
    AddColumnBtn = AddButton("Add colum&n", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert),
                             "Adds a column at the end of the table");
    ColumnTitleEdit = new ColumnTitleBox(this);
    ColumnTitleEdit->setObjectName("ColumnTitleEdit");
    ColumnTitleEdit->setAccessibleName("Column title");
    ColumnTitleEdit->setToolTip("The title of the current column; Enter changes it (Alt+T)");
    ColumnTitleEdit->setAccessibleDescription(ColumnTitleEdit->toolTip());
    auto* titleLabel = new QLabel("Column &title:", this);
    titleLabel->setBuddy(ColumnTitleEdit);
    AddColumnBtn->setObjectName("AddColumnBtn");
    AddRowBtn->setObjectName("AddRowBtn");
    RemoveRowBtn->setObjectName("RemoveRowBtn");
    MoveUpBtn->setObjectName("MoveUpBtn");
    MoveDownBtn->setObjectName("MoveDownBtn");

    auto* buttons = new QHBoxLayout;
    // The column controls (title label, title box, Add column) sit together after the stretch,
    // apart from the row buttons.
    for (QPushButton* button : {AddRowBtn, RemoveRowBtn, MoveUpBtn, MoveDownBtn}) buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(titleLabel);
    buttons->addWidget(ColumnTitleEdit);
    buttons->addWidget(AddColumnBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    connect(AddRowBtn, &QPushButton::clicked, this, &RecipientTableEditor::AddRowBtnClick);
    connect(RemoveRowBtn, &QPushButton::clicked, this, &RecipientTableEditor::RemoveRowBtnClick);
    connect(MoveUpBtn, &QPushButton::clicked, this, &RecipientTableEditor::MoveUpBtnClick);
    connect(MoveDownBtn, &QPushButton::clicked, this, &RecipientTableEditor::MoveDownBtnClick);
    connect(AddColumnBtn, &QPushButton::clicked, this, &RecipientTableEditor::AddColumnBtnClick);
    // editingFinished fires on Enter and on losing focus, so either one applies the typed title.
    connect(ColumnTitleEdit, &QLineEdit::editingFinished, this, &RecipientTableEditor::RenameCurrentColumn);
    connect(ColumnTitleEdit, &QLineEdit::returnPressed, Grid, [this] { Grid->setFocus(); });
    // Fills, moves and added rows run under a QSignalBlocker, so this fires only for edits the
    // person makes. Only a change in a name or address column relabels that one row.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        modified_ = true;
        RowEdited(item->row());
        if (std::ranges::count(nameColumns_, item->column()) ||
            item->column() == static_cast<int>(table_.addressColumn))
            LabelRows(item->row(), item->row());
    });
    // UpdateButtons also points the title box at the new current column.
    connect(Grid, &QTableWidget::currentCellChanged, this, &RecipientTableEditor::UpdateButtons);
    UpdateButtons();
}

// A button named by its caption, which also answers `key` anywhere in the editor.
QPushButton* RecipientTableEditor::AddButton(const QString& caption, const QKeySequence& key,
                                             const QString& what) {
    auto* button = new QPushButton(caption, this);
    // Without auto-default, a focused button cannot become a dialog's default button and take
    // Enter.
    button->setAutoDefault(false);
    button->setAccessibleName(QString(caption).remove('&'));
    button->setToolTip(what + " (" + key.toString(QKeySequence::NativeText) + ")");
    button->setAccessibleDescription(button->toolTip());
    auto* shortcut = new QShortcut(key, this);
    // With this context the key works only while focus is inside the editor.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, button, [button] {
        // A disabled button ignores the key, so the key obeys the same rules as the button.
        if (button->isEnabled()) button->click();
    });
    return button;
}

void RecipientTableEditor::SetTable(quillory::RecipientTable table) {
    table_ = std::move(table);
    size_t columns = table_.header.size();
    // The grid is as wide as the header or the widest row. For example, a header of 3 and a row of
    // 5 fields give 5 columns, and titles 4 and 5 are empty.
    for (const auto& row : table_.rows) columns = std::max(columns, row.size());
    // Filling emits no itemChanged, so nothing is marked edited or modified.
    QSignalBlocker quiet(Grid);
    Grid->clear();
    Grid->setRowCount(0);  // rows of an earlier list leave no heights behind
    Grid->setColumnCount(static_cast<int>(columns));
    Grid->setRowCount(static_cast<int>(table_.rows.size()));
    QStringList titles;
    for (size_t column = 0; column < columns; ++column)
        titles << (column < table_.header.size() ? QString::fromStdString(table_.header[column]) : QString());
    Grid->setHorizontalHeaderLabels(titles);
    for (size_t row = 0; row < table_.rows.size(); ++row)
        FillRow(static_cast<int>(row), table_.rows[row],
                row < table_.rowTexts.size() ? static_cast<int>(row) : -1);
    // The grid now holds the fields; Table() rebuilds the rows from it.
    table_.rows.clear();
    FindNameColumns();
    LabelRows(0);
    if (Grid->rowCount() > 0) Grid->setCurrentCell(0, static_cast<int>(table_.addressColumn));
    Grid->resizeColumnsToContents();
    modified_ = false;
    UpdateButtons();
}

void RecipientTableEditor::FillRow(int row, const std::vector<std::string>& fields, int sourceRow) {
    qsizetype lines = 1;
    for (int column = 0; column < Grid->columnCount(); ++column) {
        auto index = static_cast<size_t>(column);
        auto* item =
            new QTableWidgetItem(index < fields.size() ? QString::fromStdString(fields[index]) : QString());
        if (column == 0) {
            // Table() later trims each row back to this count, so a row keeps the width it had in
            // its file.
            item->setData(kFieldCountRole, static_cast<int>(fields.size()));
            item->setData(kSourceRowRole, sourceRow);
        }
        if (IsReadOnly()) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // Counted by newlines: "a\nb\nc" gives 3 lines, so the row is the default height plus two
        // line spacings.
        lines = std::max(lines, item->text().count('\n') + 1);
        Grid->setItem(row, column, item);
    }
    // A value of several lines shows them all. Counted rather than measured: measuring
    // every cell would make a long list slow to open.
    if (lines > 1)
        Grid->setRowHeight(row, Grid->verticalHeader()->defaultSectionSize() +
                                    static_cast<int>(lines - 1) * Grid->fontMetrics().lineSpacing());
}

quillory::RecipientTable RecipientTableEditor::Table() const {
    // The copy keeps the layout, the address column and the stored header text.
    quillory::RecipientTable table = table_;
    // Titles past the file's header that are empty are no titles: the columns of rows
    // wider than the header.
    std::vector<std::string> header;
    for (int column = 0; column < Grid->columnCount(); ++column)
        header.push_back(Grid->horizontalHeaderItem(column)->text().toStdString());
    while (header.size() > table_.header.size() && header.back().empty()) header.pop_back();
    if (header != table_.header) {
        table.header = header;
        // Once the titles differ from the file's, the stored header text no longer matches them.
        table.headerText.clear();
    }
    // The number of columns past the file's header, for example 4 titles over a header of 3 give
    // 1.
    size_t added = header.size() > table_.header.size() ? header.size() - table_.header.size() : 0;
    table.rowTexts.clear();
    for (int row = 0; row < Grid->rowCount(); ++row) {
        std::vector<std::string> fields;
        for (int column = 0; column < Grid->columnCount(); ++column)
            fields.push_back(Grid->item(row, column)->text().toStdString());
        const QTableWidgetItem* first = Grid->item(row, 0);
        auto kept = static_cast<size_t>(first->data(kFieldCountRole).toInt());
        while (fields.size() > std::max<size_t>(kept, 1) && fields.back().empty()) fields.pop_back();
        table.rows.push_back(std::move(fields));
        int source = first->data(kSourceRowRole).toInt();
        std::string text;
        // Added rows and edited rows get an empty text, so they are written anew from their
        // fields.
        if (source >= 0 && !first->data(kEditedRole).toBool()) {
            text = table_.rowTexts[static_cast<size_t>(source)];
            // A row as long as the header gets an empty field for each column added.
            if (added > 0 && kept == table_.header.size())
                text = quillory::WithEmptyFieldsAdded(text, added, table.layout.delimiter);
        }
        table.rowTexts.push_back(std::move(text));
    }
    return table;
}

void RecipientTableEditor::FinishEditing() {
    // Leaving the current cell commits and closes its editor.
    QModelIndex current = Grid->currentIndex();
    // Moving the current index away and back closes the open editor, and its text is committed.
    // NoUpdate leaves the selection as it was.
    Grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    Grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void RecipientTableEditor::AddRowBtnClick() {
    FinishEditing();
    int row = Grid->currentRow() + 1;
    // With no current row, currentRow() is -1, which gives 0 here; the row then goes at the end.
    // For example, with row 2 current, the new row is 3.
    if (row <= 0) row = Grid->rowCount();
    {
        QSignalBlocker quiet(Grid);
        Grid->insertRow(row);
        // The new row takes as many empty fields as the header, and -1 as its file row, so Table()
        // writes it from its fields.
        FillRow(row, std::vector<std::string>(table_.header.size()), -1);
    }
    // Every row from here down has a new number.
    LabelRows(row);
    modified_ = true;
    Grid->setCurrentCell(row, static_cast<int>(table_.addressColumn));
    Grid->setFocus();
}

void RecipientTableEditor::RemoveRowBtnClick() {
    FinishEditing();
    int row = Grid->currentRow();
    // Without a current row there is nothing to remove.
    if (row < 0) return;
    int column = Grid->currentColumn();
    Grid->removeRow(row);
    LabelRows(row);
    modified_ = true;
    // The selection stays at the same position, or moves to the new last row, in the same column.
    if (Grid->rowCount() > 0) Grid->setCurrentCell(std::min(row, Grid->rowCount() - 1), column);
    UpdateButtons();
    Grid->setFocus();
}

void RecipientTableEditor::MoveCurrentRow(int by) {
    FinishEditing();
    int row = Grid->currentRow();
    int target = row + by;
    // Moving past either end does nothing.
    if (row < 0 || target < 0 || target >= Grid->rowCount()) return;
    int column = Grid->currentColumn();
    {
        // Blocked, so a moved row is not marked edited and keeps its stored text. The first cell's
        // roles travel with it.
        QSignalBlocker quiet(Grid);
        // takeItem releases each cell from the grid, so the two cells swap places without copying.
        for (int c = 0; c < Grid->columnCount(); ++c) {
            QTableWidgetItem* moving = Grid->takeItem(row, c);
            Grid->setItem(row, c, Grid->takeItem(target, c));
            Grid->setItem(target, c, moving);
        }
        // A row's height goes with it.
        int rowHeight = Grid->rowHeight(row);
        Grid->setRowHeight(row, Grid->rowHeight(target));
        Grid->setRowHeight(target, rowHeight);
    }
    // Only the two swapped rows change their numbers.
    LabelRows(std::min(row, target), std::max(row, target));
    modified_ = true;
    Grid->setCurrentCell(target, column);
    Grid->setFocus();
}

void RecipientTableEditor::AddColumnBtnClick() {
    FinishEditing();
    // A title typed for the previous column is applied before `titleColumn_` moves to the new one.
    RenameCurrentColumn();
    int column = Grid->columnCount();
    {
        QSignalBlocker quiet(Grid);
        Grid->insertColumn(column);
        // The title counts from 1: with 4 columns, the new one is "Column 5".
        Grid->setHorizontalHeaderItem(column, new QTableWidgetItem(QString("Column %1").arg(column + 1)));
        // Every cell gets an item, since Table() reads item(row, column)->text() without a null
        // check.
        for (int row = 0; row < Grid->rowCount(); ++row) Grid->setItem(row, column, new QTableWidgetItem);
    }
    modified_ = true;
    if (Grid->rowCount() > 0) Grid->setCurrentCell(std::max(Grid->currentRow(), 0), column);
    // Set here directly, because with no rows there is no current cell to move the title box.
    titleColumn_ = column;
    ColumnTitleEdit->setText(Grid->horizontalHeaderItem(column)->text());
    ColumnTitleEdit->setFocus();
    ColumnTitleEdit->selectAll();
}

void RecipientTableEditor::RenameCurrentColumn() {
    // With no column, or one since removed, there is nothing to rename.
    if (titleColumn_ < 0 || titleColumn_ >= Grid->columnCount()) return;
    QTableWidgetItem* title = Grid->horizontalHeaderItem(titleColumn_);
    if (!title) Grid->setHorizontalHeaderItem(titleColumn_, title = new QTableWidgetItem);
    // editingFinished fires on every focus loss, so an unchanged title must not mark the table
    // modified.
    if (title->text() == ColumnTitleEdit->text()) return;
    title->setText(ColumnTitleEdit->text());
    modified_ = true;
    std::vector<int> before = nameColumns_;
    FindNameColumns();
    // A new title may add or remove a name column; only then are all rows relabelled.
    if (nameColumns_ != before) LabelRows(0);
}

void RecipientTableEditor::FindNameColumns() {
    int given = -1, family = -1;
    nameColumns_.clear();
    for (int column = 0; column < Grid->columnCount(); ++column) {
        QTableWidgetItem* item = Grid->horizontalHeaderItem(column);
        QString title = item ? item->text().toLower() : QString();
        // Titles are compared in lower case. The address column and titles without "name" never
        // count.
        if (column == static_cast<int>(table_.addressColumn) || !title.contains("name")) continue;
        auto hasAny = [&title](std::initializer_list<const char*> words) {
            return std::ranges::any_of(words, [&title](const char* word) { return title.contains(word); });
        };
        // Names that do not name the person, for example "Nickname" or "Company Name", are
        // skipped.
        if (hasAny({"nick", "phonetic", "organi", "company", "screen", "file as", "middle", "prefix", "suffix",
                    "user"}))
            continue;
        // Only the first given-name and the first family-name column count.
        if (hasAny({"first", "given", "vorname"})) {
            if (given < 0) given = column;
        } else if (hasAny({"last", "family", "surname", "nachname"})) {
            if (family < 0) family = column;
        } else {
            // The first whole-name title wins at once, even over given or family columns found
            // before it. For example, "First Name, Last Name, Display Name" give only the third
            // column.
            nameColumns_ = {column};
            return;
        }
    }
    // Given comes before family whatever the column order: "Surname" in column 0 and "Vorname" in
    // column 1 give {1, 0}.
    for (int column : {given, family})
        if (column >= 0) nameColumns_.push_back(column);
}

void RecipientTableEditor::LabelRows(int from, int to) {
    // -1, or a row past the end, means the last row.
    if (to < 0 || to >= Grid->rowCount()) to = Grid->rowCount() - 1;
    auto cellText = [this](int row, int column) {
        QTableWidgetItem* cell = column >= 0 ? Grid->item(row, column) : nullptr;
        // simplified() puts a name of several lines on one line in the label.
        return cell ? cell->text().simplified() : QString();
    };
    for (int row = std::max(from, 0); row <= to; ++row) {
        QStringList names;
        for (int column : nameColumns_)
            if (QString name = cellText(row, column); !name.isEmpty()) names << name;
        QString who = names.join(' ');
        // With no name, the address names the row.
        if (who.isEmpty()) who = cellText(row, static_cast<int>(table_.addressColumn));
        QString label = QString::number(row + 1);
        // For example, "3  Anna Miller", or only "3" when the row has neither name nor address.
        if (!who.isEmpty()) label += "  " + who;
        QTableWidgetItem* header = Grid->verticalHeaderItem(row);
        if (!header) Grid->setVerticalHeaderItem(row, header = new QTableWidgetItem);
        if (header->text() != label) header->setText(label);
        header->setToolTip(label);
    }
}

void RecipientTableEditor::RowEdited(int row) {
    QTableWidgetItem* first = Grid->item(row, 0);
    // Each row is marked only once; later edits return here at once.
    if (!first || first->data(kEditedRole).toBool()) return;
    // Without the blocker, setting the mark would emit itemChanged again and re-enter this
    // handler.
    QSignalBlocker quiet(Grid);
    first->setData(kEditedRole, true);
}

void RecipientTableEditor::UpdateButtons() {
    // While the title box has focus, its text stays as typed and is not replaced with the current
    // column's title.
    if (Grid->currentColumn() >= 0 && !ColumnTitleEdit->hasFocus()) {
        titleColumn_ = Grid->currentColumn();
        QTableWidgetItem* title = Grid->horizontalHeaderItem(titleColumn_);
        ColumnTitleEdit->setText(title ? title->text() : QString());
    }
    ColumnTitleEdit->setEnabled(titleColumn_ >= 0 && !IsReadOnly());
    AddColumnBtn->setEnabled(!IsReadOnly());
    // In a read-only list, -1 disables Remove, Move up and Move down.
    int row = IsReadOnly() ? -1 : Grid->currentRow();
    AddRowBtn->setEnabled(!IsReadOnly());
    RemoveRowBtn->setEnabled(row >= 0);
    MoveUpBtn->setEnabled(row > 0);
    // Move down is off on the last row.
    MoveDownBtn->setEnabled(row >= 0 && row + 1 < Grid->rowCount());
}
