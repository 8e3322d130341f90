/*
 * Edits one recipient list in one of two views stacked in the same place: a plain text editor for
 * lists of one address a line, and a table editor for lists with columns. Loading detects the
 * file's format and picks the view. Saving writes whichever view is current: the text in the
 * charset and byte-order mark it was read with, or the table through the table writer. The list's
 * file is remembered, so Save writes back to it and Discard can reload it. A read-only table, as a
 * contact file is shown, is refused at save.
 */
#include "app/recipient_list_editor.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/recipient_table_editor.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/recipient_list.h"
#include "engine/recipient_list_text.h"
#include "engine/recipient_table.h"
#include "engine/vcard_reader.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

namespace {

// The save dialog's filter and default suffix: a table is offered the names its format
// goes by, a list of addresses those it always had.
struct SaveChoice {
    const char* filter;
    const char* suffix;
};

// Only Csv and TabSeparated get their own filter; address lines, and any other format, fall
// through to the text and list filter with the txt suffix.
SaveChoice SaveChoiceFor(quillory::RecipientListFormat format) {
    switch (format) {
        case quillory::RecipientListFormat::Csv:
            return {"CSV Files (*.csv)", "csv"};
        case quillory::RecipientListFormat::TabSeparated:
            return {"Text Files (*.txt);;Tab-separated Files (*.tsv)", "txt"};
        case quillory::RecipientListFormat::AddressLines:
        case quillory::RecipientListFormat::VCard:  // never saved from here
            break;
    }
    return {"Text Files (*.txt);;Recipient List (*.rcl)", "txt"};
}

void ShowError(QWidget* parent, const quillory::EngineError& error) {
    MessageBoxes::ShowMessage(parent, QString::fromUtf8(error.what()));
}

}  // namespace

// Built non-modal, so the main window stays usable while the list is edited.
TForm4::TForm4(const QString& programDir, QWidget* parent) : QDialog(parent), programDir_(programDir) {
    setModal(false);
    setObjectName("TForm4");
    setWindowTitle("Recipient List Editor");
    resize(360, 420);
    BitBtn3 = new QPushButton("&Close", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn1 = new QPushButton("&Load", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("&Save", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setDefault(true);
    BitBtn2->setToolTip("Saves the list to its own file (Ctrl+S)");
    SaveAsBtn = new QPushButton("Sa&ve as...", this);
    SaveAsBtn->setObjectName("SaveAsBtn");
    SaveAsBtn->setAccessibleName("Save as");
    SaveAsBtn->setAutoDefault(false);
    SaveAsBtn->setToolTip("Saves the list under a name you choose (Ctrl+Shift+S)");
    for (QPushButton* button : {BitBtn2, SaveAsBtn}) button->setAccessibleDescription(button->toolTip());
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this, &TForm4::BitBtn2Click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this), &QShortcut::activated, this,
            &TForm4::SaveAsBtnClick);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setAccessibleName("Recipients, one address a line");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TableEditor = new RecipientTableEditor(this);
    views_ = new QStackedWidget(this);
    // The text editor is the stack's first page, so a new window shows text until a table is
    // loaded.
    views_->addWidget(Memo1);
    views_->addWidget(TableEditor);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(SaveAsBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(views_, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm4::BitBtn3Click);
    connect(SaveAsBtn, &QPushButton::clicked, this, &TForm4::SaveAsBtnClick);
}

void TForm4::Load(const QString& path, bool replaceSame) {
    // Every step that can throw runs before anything shown changes, so a failed load leaves the
    // editor as it was.
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    quillory::CheckContactFileName(path.toStdString(), *bytes);
    // Anything the detector does not call address lines is read as a table.
    if (quillory::DetectRecipientListFormat(*bytes) != quillory::RecipientListFormat::AddressLines) {
        LoadTable(*bytes, LocalPath(QFileInfo(path).fileName()), replaceSame);
        listFile_ = path;
        return;
    }
    quillory::DecodedList list = quillory::DecodeRecipientList(*bytes, LocalPath(QFileInfo(path).fileName()));
    views_->setCurrentWidget(Memo1);
    charset_ = list.charset;
    byteOrderMark_ = list.byteOrderMark;
    QStringList lines;
    for (const auto& line : quillory::ReadRecipientList(list.text)) lines << QString::fromStdString(line);
    // A final line break, LF or CR, is kept so that the text saved again ends the way the file
    // did.
    bool endsWithBreak = !list.text.empty() && (list.text.back() == '\n' || list.text.back() == '\r');
    QString text = lines.join('\n') + (endsWithBreak ? "\n" : "");
    listFile_ = path;
    // The path is recorded first; an identical text then keeps its undo history and modified flag
    // unless replaceSame asks for a reload.
    if (text == Memo1->toPlainText() && !replaceSame) return;
    Memo1->setPlainText(text);
    Memo1->document()->setModified(false);
}

void TForm4::LoadTable(std::string_view bytes, const std::string& fileName, bool replaceSame) {
    quillory::RecipientTable table = quillory::ReadRecipientTable(bytes, fileName);
    // Sameness is judged before the view switches, since ShowsTable reads the current page: the
    // table must already be showing to count as the same.
    bool same = ShowsTable() && table == TableEditor->Table() && !replaceSame;
    views_->setCurrentWidget(TableEditor);
    if (!same) {
        TableEditor->SetTable(std::move(table));
        // Only a new table resizes the window, and FitTable only ever widens it.
        FitTable();
    }
}

void TForm4::FitTable() {
    QTableWidget* grid = TableEditor->Grid;
    int columns = 0;
    for (int column = 0; column < grid->columnCount(); ++column) columns += grid->columnWidth(column);
    QMargins margins = layout()->contentsMargins();
    int wanted = margins.left() + margins.right() + 2 * grid->frameWidth() +
                 grid->verticalHeader()->sizeHint().width() + columns +
                 grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The wanted width is kept between 640 and nine tenths of the screen width; on a 1920-wide
    // screen a 2000-pixel table gets 1728. Without a screen a 1024 by 768 area is assumed.
    wanted = std::min(std::max(wanted, 640), screenArea.width() * 9 / 10);
    // The window only grows; when it does, its height becomes at least 560 or nine tenths of the
    // screen height, whichever is less.
    if (wanted > width()) resize(wanted, std::max(height(), std::min(560, screenArea.height() * 9 / 10)));
}

bool TForm4::ShowsTable() const {
    return views_->currentWidget() == TableEditor;
}

bool TForm4::IsModified() const {
    // Only the view on show counts, so edits left in the hidden view do not make the window ask to
    // save.
    return ShowsTable() ? TableEditor->IsModified() : Memo1->document()->isModified();
}

void TForm4::SaveList(const QString& path) const {
    if (ShowsTable()) {
        if (!quillory::WriteFileAtomically(LocalPath(path),
                                           quillory::WriteRecipientTable(TableEditor->Table())))
            throw quillory::FileCreateError(path.toStdString());
        return;
    }
    QString text = Memo1->toPlainText();
    // Lines are written with CR LF whatever break the editor uses internally.
    text.replace('\n', "\r\n");
    std::string bytes = quillory::FromUtf8(text.toStdString(), charset_, false);
    // The byte-order mark matches the charset: FF FE for UTF-16 little-endian, FE FF for
    // big-endian, and the UTF-8 mark for any other charset.
    if (byteOrderMark_) bytes.insert(0, charset_.Name() == "utf-16le"   ? "\xFF\xFE"
                                       : charset_.Name() == "utf-16be" ? "\xFE\xFF"
                                                                       : "\xEF\xBB\xBF");
    if (!quillory::WriteFileAtomically(LocalPath(path), bytes))
        throw quillory::FileCreateError(path.toStdString());
}

void TForm4::showEvent(QShowEvent* event) {
    // Each time the window is shown the Email page's list is loaded again; a load that fails shows
    // its error, but the window still opens.
    QString path = recipientListPath_ ? recipientListPath_() : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            LoadList(path);
        } catch (const quillory::EngineError& error) {
            ShowError(this, error);
        }
    }
    QDialog::showEvent(event);
}

void TForm4::BitBtn1Click() {
    QString file = FileDialogs::ChooseFileToOpen(
        this, "Load", DbFolder(),
        "Recipient List (*.rcl);;Text Files (*.txt);;CSV Files (*.csv);;Tab-separated Files (*.tsv);;"
        "Contact files (*.vcf)");
    if (file.isEmpty()) return;
    try {
        LoadList(file);
    } catch (const quillory::EngineError& error) {
        ShowError(this, error);
    }
}

bool TForm4::RefusedAsContactFile() {
    // Only a read-only table is refused; a text list or an editable table passes.
    if (!ShowsTable() || !TableEditor->IsReadOnly()) return false;
    MessageBoxes::ShowMessage(this, "This is a contact file (.vcf): it is shown here to look at and is not "
                                    "saved from here. Change the contacts in your address book and export "
                                    "them again.");
    return true;
}

bool TForm4::Save() {
    // Ending a cell edit first puts the typed value into the table before it is checked or
    // written.
    TableEditor->FinishEditing();
    if (RefusedAsContactFile()) return false;
    // A list with no file of its own needs a name, so Save becomes Save as.
    if (listFile_.isEmpty()) return SaveAs();
    return SaveTo(listFile_);
}

bool TForm4::SaveAs() {
    TableEditor->FinishEditing();
    if (RefusedAsContactFile()) return false;
    SaveChoice choice = SaveChoiceFor(ShowsTable() ? TableEditor->Layout().format
                                                   : quillory::RecipientListFormat::AddressLines);
    // The dialog starts at the list's own file, or at the program folder's db folder for a new
    // list.
    QString start = listFile_.isEmpty() ? DbFolder() : listFile_;
    QString file = FileDialogs::ChooseFileToSave(this, "Save as", start, choice.filter, choice.suffix);
    if (file.isEmpty()) return false;
    return SaveTo(file);
}

bool TForm4::SaveTo(const QString& path) {
    try {
        SaveList(path);
    } catch (const quillory::EngineError& error) {
        ShowError(this, error);
        return false;
    }
    // The list's file and both views' modified flags change only after the write succeeded; a
    // failed write leaves them as they were and returns false.
    listFile_ = path;
    Memo1->document()->setModified(false);
    TableEditor->MarkSaved();
    return true;
}

void TForm4::Discard() {
    if (!listFile_.isEmpty() && QFileInfo(listFile_).isFile()) {
        try {
            // Reloading with replaceSame true replaces the edits even when the file's content
            // equals what is shown.
            Load(listFile_, true);
            return;
        } catch (const quillory::EngineError&) {
            // The file can no longer be read: the list is emptied as a new one.
        }
    }
    // A new list, or one whose file is gone or unreadable, ends as an empty, unmodified text with
    // no file.
    listFile_.clear();
    views_->setCurrentWidget(Memo1);
    Memo1->clear();
    Memo1->document()->setModified(false);
}

void TForm4::BitBtn2Click() {
    Save();
}

void TForm4::SaveAsBtnClick() {
    SaveAs();
}

void TForm4::BitBtn3Click() {
    close();
}

void TForm4::closeEvent(QCloseEvent* event) {
    TableEditor->FinishEditing();
    if (!IsModified()) {
        event->accept();
        return;
    }
    QString question = listFile_.isEmpty()
                           ? QString("Save this new list before closing?")
                           : QString("Save the changes to \"%1\" before closing?").arg(QFileInfo(listFile_).fileName());
    QMessageBox::StandardButton answer =
        MessageBoxes::AskChoice(this, "Recipient List", question,
                                {{QMessageBox::Save, "&Save"}, {QMessageBox::Discard, "&Discard changes"},
                                 {QMessageBox::Cancel, "Cancel"}});
    // A Save that fails or whose Save as dialog is cancelled keeps the window open, as does Cancel
    // or any other answer.
    if (answer == QMessageBox::Save && Save()) {
        event->accept();
    } else if (answer == QMessageBox::Discard) {
        Discard();
        event->accept();
    } else {
        event->ignore();
    }
}
