#include "app/recipient_list_editor.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/recipient_list.h"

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

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Memo1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm4::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm4::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm4::BitBtn3Click);
}

void TForm4::LoadList(const QString& path) {
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    charset_ = quillory::DetectTextCharset(*bytes);
    QStringList lines;
    for (const auto& line : quillory::ReadRecipientList(*bytes)) lines << DecodeText(line, charset_);
    bool endsWithBreak = !bytes->empty() && (bytes->back() == '\n' || bytes->back() == '\r');
    QString text = lines.join('\n') + (endsWithBreak ? "\n" : "");
    if (text == Memo1->toPlainText()) return;
    Memo1->setPlainText(text);
    Memo1->document()->setModified(false);
}

void TForm4::SaveList(const QString& path) const {
    QString text = Memo1->toPlainText();
    text.replace('\n', "\r\n");
    if (!quillory::WriteFileAtomically(LocalPath(path), EncodeText(text, charset_, false)))
        throw quillory::FileCreateError(path.toStdString());
}

void TForm4::showEvent(QShowEvent* event) {
    QString path = recipientListPath_ ? recipientListPath_() : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            LoadList(path);
        } catch (const quillory::FileError& error) {
            MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
        }
    }
    QDialog::showEvent(event);
}

void TForm4::BitBtn1Click() {
    QString file = FileDialogs::ChooseFileToOpen(this, "Load", DbFolder(), "Recipient List (*.rcl);;Text Files (*.txt)");
    if (file.isEmpty()) return;
    try {
        LoadList(file);
    } catch (const quillory::FileError& error) {
        MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
    }
}

bool TForm4::SaveWithDialog() {
    QString file =
        FileDialogs::ChooseFileToSave(this, "Save", DbFolder(), "Text Files (*.txt);;Recipient List (*.rcl)", "txt");
    if (file.isEmpty()) return false;
    try {
        SaveList(file);
    } catch (const quillory::FileError& error) {
        MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void TForm4::BitBtn2Click() { SaveWithDialog(); }

void TForm4::BitBtn3Click() { close(); }

void TForm4::closeEvent(QCloseEvent* event) {
    if (!Memo1->document()->isModified() ||
        !MessageBoxes::AskYesNo(this, "Recipient List", "Do you want to save this list?") || SaveWithDialog()) {
        event->accept();
        return;
    }
    event->ignore();
}
