#include "app/recipient_list_editor.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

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
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setAccessibleName("Recipients, one address a line");
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TableEditor = new RecipientTableEditor(this);
    views_ = new QStackedWidget(this);
    views_->addWidget(Memo1);
    views_->addWidget(TableEditor);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(views_, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm4::BitBtn3Click);
}

void TForm4::LoadList(const QString& path) {
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    quillory::CheckContactFileName(path.toStdString(), *bytes);
    if (quillory::DetectRecipientListFormat(*bytes) != quillory::RecipientListFormat::AddressLines) {
        LoadTable(*bytes, LocalPath(QFileInfo(path).fileName()));
        return;
    }
    quillory::DecodedList list = quillory::DecodeRecipientList(*bytes, LocalPath(QFileInfo(path).fileName()));
    views_->setCurrentWidget(Memo1);
    charset_ = list.charset;
    byteOrderMark_ = list.byteOrderMark;
    QStringList lines;
    for (const auto& line : quillory::ReadRecipientList(list.text)) lines << QString::fromStdString(line);
    bool endsWithBreak = !list.text.empty() && (list.text.back() == '\n' || list.text.back() == '\r');
    QString text = lines.join('\n') + (endsWithBreak ? "\n" : "");
    if (text == Memo1->toPlainText()) return;
    Memo1->setPlainText(text);
    Memo1->document()->setModified(false);
}

void TForm4::LoadTable(std::string_view bytes, const std::string& fileName) {
    quillory::RecipientTable table = quillory::ReadRecipientTable(bytes, fileName);
    bool same = ShowsTable() && table == TableEditor->Table();
    views_->setCurrentWidget(TableEditor);
    if (width() < 640) resize(640, height());
    if (!same) TableEditor->SetTable(std::move(table));
}

bool TForm4::ShowsTable() const {
    return views_->currentWidget() == TableEditor;
}

bool TForm4::IsModified() const {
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
    text.replace('\n', "\r\n");
    std::string bytes = quillory::FromUtf8(text.toStdString(), charset_, false);
    if (byteOrderMark_) bytes.insert(0, charset_.Name() == "utf-16le"   ? "\xFF\xFE"
                                       : charset_.Name() == "utf-16be" ? "\xFE\xFF"
                                                                       : "\xEF\xBB\xBF");
    if (!quillory::WriteFileAtomically(LocalPath(path), bytes))
        throw quillory::FileCreateError(path.toStdString());
}

void TForm4::showEvent(QShowEvent* event) {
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

bool TForm4::SaveWithDialog() {
    TableEditor->FinishEditing();
    if (ShowsTable() && TableEditor->IsReadOnly()) {
        MessageBoxes::ShowMessage(this, "This is a contact file (.vcf): it is shown here to look at and is not "
                                        "saved from here. Change the contacts in your address book and export "
                                        "them again.");
        return false;
    }
    SaveChoice choice = SaveChoiceFor(ShowsTable() ? TableEditor->Layout().format
                                                   : quillory::RecipientListFormat::AddressLines);
    QString file = FileDialogs::ChooseFileToSave(this, "Save", DbFolder(), choice.filter, choice.suffix);
    if (file.isEmpty()) return false;
    try {
        SaveList(file);
    } catch (const quillory::EngineError& error) {
        ShowError(this, error);
        return false;
    }
    return true;
}

void TForm4::BitBtn2Click() {
    SaveWithDialog();
}

void TForm4::BitBtn3Click() {
    close();
}

void TForm4::closeEvent(QCloseEvent* event) {
    TableEditor->FinishEditing();
    if (!IsModified() || !MessageBoxes::AskYesNo(this, "Recipient List", "Do you want to save this list?") ||
        SaveWithDialog()) {
        event->accept();
        return;
    }
    event->ignore();
}
