/*
 * Builds a non-modal dialog with a log box, a grid bound to a letter session's substitution model,
 * and Save and OK buttons. ShowSession must be called before the grid's row actions or Save can do
 * anything, because each of them returns early without a session. The grid edits the model in
 * place. Save asks the session to write the model out, and OK only hides the dialog.
 */
#include "app/diagnostics_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/letter_session.h"
#include "engine/errors.h"
#include "ui/message_boxes.h"

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setObjectName("TForm3");
    setWindowTitle("Template Loading");
    setAccessibleName("Template Loading");
    resize(336, 503);
    move(271, 97);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setAccessibleName("Loading log");
    Memo1->setFixedHeight(73);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    ValueListEditor1 = new QTableView(this);
    ValueListEditor1->setObjectName("ValueListEditor1");
    ValueListEditor1->setAccessibleName("Substitutions");
    ValueListEditor1->verticalHeader()->setDefaultSectionSize(20);
    ValueListEditor1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* add = new QAction("Add Row", ValueListEditor1);
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // The shortcuts act only while the grid has focus, so Ctrl+Delete pressed elsewhere removes no
    // rows.
    add->setShortcutContext(Qt::WidgetShortcut);
    auto* remove = new QAction("Delete Rows", ValueListEditor1);
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    ValueListEditor1->addAction(add);
    ValueListEditor1->addAction(remove);
    connect(add, &QAction::triggered, this, &TForm3::AddRow);
    connect(remove, &QAction::triggered, this, &TForm3::DeleteSelectedRows);

    BitBtn2 = new QPushButton("&Save", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setAccessibleName("Save");
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setAccessibleName("OK");
    connect(BitBtn2, &QPushButton::clicked, this, &TForm3::BitBtn2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn2);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(ValueListEditor1, 1);
    layout->addLayout(buttons);
}

void TForm3::ShowSession(LetterSession& session) {
    session_ = &session;
    ValueListEditor1->setModel(&session.Substitutions());
    // Column 0 is fixed at 150 pixels and the last column takes the remaining width; this is set
    // after setModel, because the header has sections only once a model is set.
    ValueListEditor1->horizontalHeader()->resizeSection(0, 150);
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
}

void TForm3::LogLine(const QString& text) {
    Memo1->appendPlainText(text);
}

void TForm3::ShowAndRaise() {
    show();
    raise();
    activateWindow();
}

void TForm3::BitBtn2Click() {
    if (!session_) return;
    // Only file errors are reported to the person; the grid keeps its edits either way.
    try {
        session_->SaveSubstitutions();
    } catch (const quillory::FileError& error) {
        MessageBoxes::ShowMessage(this, QString::fromStdString(error.what()));
    }
}

void TForm3::BitBtn1Click() {
    hide();
}

void TForm3::AddRow() {
    if (!session_) return;
    SubstitutionModel& model = session_->Substitutions();
    // The new row goes just below the current row, or at the end when nothing is current; with row
    // 2 current, the row is inserted at 3.
    int row = ValueListEditor1->currentIndex().isValid() ? ValueListEditor1->currentIndex().row() + 1
                                                         : model.rowCount();
    model.insertRows(row, 1);
    ValueListEditor1->setCurrentIndex(model.index(row, 0));
    // The key cell of the new row opens for typing at once.
    ValueListEditor1->edit(model.index(row, 0));
}

void TForm3::DeleteSelectedRows() {
    if (!session_) return;
    auto rows = ValueListEditor1->selectionModel()->selectedRows();
    // Rows are removed from the bottom up, so each removal leaves the lower-numbered selected rows
    // in place; selected rows 1 and 3 are removed as 3, then 1.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const auto& index : rows) ValueListEditor1->model()->removeRows(index.row(), 1);
}
