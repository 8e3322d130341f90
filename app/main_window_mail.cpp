// Sending the letter as an e-mail to one address or to every line of a recipient list.
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/email_page.h"
#include "ui/file_chooser.h"
#include "ui/guarded.h"
#include "app/main_window.h"
#include "ui/message_boxes.h"
#include "app/picture_slot.h"
#include "app/progress_dialog.h"
#include "app/templates_page.h"
#include "ui/text_codec.h"
#include "app/transfer_thread.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "engine/recipient_list.h"
#include "mail/letter_message.h"
#include "mail/mail_address.h"
#include "mail/message_writer.h"
#include "mail/send_error.h"
#include "mail/smtp_connection_plan.h"

using quillory::mail::SendError;

namespace {

constexpr const char* kSendingFailed = "Sending email failed.  Make sure you have an active internet connection.";

// Failures a person can act on get their own sentence; the rest the general warning.
bool HasOwnExplanation(SendError::Kind kind) {
    // These kinds show their own message alone. Every other kind is shown under the general
    // kSendingFailed warning.
    switch (kind) {
    case SendError::Kind::Authentication:
    case SendError::Kind::Tls:
    case SendError::Kind::InsecureLogin:
    case SendError::Kind::InvalidPort:
    case SendError::Kind::Address:
    case SendError::Kind::TimedOut:
        return true;
    default:
        return false;
    }
}

bool HasControlCharacter(const QString& text) {
    return quillory::mail::HasControlCharacter(text.toStdString());
}

// Why the From: text cannot be sent from, or nothing when it can.
QString FromAddressProblem(const QString& from) {
    // An address of only spaces counts as empty.
    if (from.trimmed().isEmpty())
        return "Type your e-mail address in the From: box before sending. Nothing was sent.";
    if (HasControlCharacter(from))
        return "The From: address contains a line break or another control character. Type it again without "
               "them. Nothing was sent.";
    return {};
}

QString ControlCharacterInRecipient(const QString& address) {
    QString shown = address;
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(0x2423);  // shown as "␣"
    return QString(
               "The recipient address \"%1\" contains a line break or another control character, so nothing "
               "was sent to it.")
        .arg(shown);
}

bool DecodesAsPicture(std::string_view bytes) {
    // Passed to the message composer as its picture test. Any data that QImage cannot decode
    // counts as not a picture.
    return !QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))).isNull();
}

// The time limits of the settings file; the usual ones when it cannot be read.
quillory::mail::TimeLimits SettingsTimeLimits(const QString& file) {
    try {
        return quillory::mail::ReadTimeLimits(quillory::ProfileFile(LocalPath(file)).Read());
    } catch (const std::exception&) {
        // Any exception while reading gives default-constructed limits.
        return {};
    }
}

} // namespace

void TForm1::WireEmailPage() {
    connect(EmailTab->SendMailBtn, &QPushButton::clicked, this, &TForm1::SendMailBtnClick);
    // A choice by click, key or accessible Toggle action.
    connect(EmailTab->RadioGroup1, &QButtonGroup::idToggled, this, [this](int item, bool checked) {
        // idToggled also fires for the button being switched off, so only the one switched on is
        // acted on.
        if (checked) RadioGroup1Click(item);
    });
    connect(EmailTab->RecipListEd, &FileChooser::browseRequested, this, [this] {
        QString chosen = QFileDialog::getOpenFileName(this, "Choose a recipient list", ProgramDir + "/db",
                                                      "Text Files (*.txt);;All Files (*)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
        if (!chosen.isEmpty()) EmailTab->RecipListEd->ShowPath(chosen);
    });
    // The boxes start in single-address mode without any radio button being checked here.
    RadioGroup1Click(0);
}

void TForm1::RadioGroup1Click(int item) {
    // Item 0 means one address; any other item means the recipient list.
    EmailTab->ToEd->setEnabled(item == 0);
    EmailTab->RecipListEd->setEnabled(item != 0);
}

void TForm1::SendMailBtnClick() {
    // The flag is set only after the From: check passes, so a refused send leaves it clear.
    if (sending_) return;  // one send at a time
    QString fromProblem = FromAddressProblem(EmailTab->FromEd->text());
    if (!fromProblem.isEmpty()) {
        MessageBoxes::ShowError(this, fromProblem);
        return;
    }
    sending_ = true;
    // The list of reported left-out pictures is cleared once per send command. A list send
    // therefore warns about each left-out file only once.
    reportedLeftOut_.clear();
    EmailTab->SendMailBtn->setEnabled(false);
    Guarded(this, [this] {
        LoadDlg->ShowProgressText("Sending email....", QString());
        LoadDlg->SetProgress(0, 0);
        if (EmailTab->RadioGroup1->checkedId() == 1) {
            SendToRecipientList();
        } else {
            QString to = EmailTab->ToEd->text().left(199);
            to = to.section(';', 0, 0);
            EmailTab->ToEd->setText(to);
            if (HasControlCharacter(to)) {
                LoadDlg->hide();
                MessageBoxes::ShowError(this, ControlCharacterInRecipient(to));
            } else {
                SendLetterTo(to);
            }
        }
    });
    // These run after the Guarded call returns, restoring the button and the flag for the next
    // send.
    LoadDlg->hide();
    EmailTab->SendMailBtn->setEnabled(true);
    sending_ = false;
    // A close asked for during the send happens now that it has stopped.
    if (closeWhenSendEnds_) QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::SendToRecipientList() {
    QString path = EmailTab->RecipListEd->FileName();
    if (!quillory::FileExists(LocalPath(path))) {
        LoadDlg->hide();
        MessageBoxes::ShowError(this, "You must select a valid recipient list.");
        return;
    }
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    // The charset is detected once for the whole file and used to decode every line.
    quillory::Charset charset = quillory::DetectTextCharset(*bytes);
    std::vector<std::string> lines = quillory::ReadRecipientList(*bytes);
    const int count = static_cast<int>(lines.size());
    listCancelled_ = false;
    // With an empty list the loop never runs, so count is never used as a divisor.
    for (int i = 1; i <= count; ++i) {
        QString address = DecodeText(lines[static_cast<size_t>(i - 1)], charset);
        LoadDlg->ShowProgressText(QString("Sending email....%1/%2").arg(i).arg(count), address);
        if (HasControlCharacter(address)) {
            LoadDlg->hide();
            MessageBoxes::ShowWarning(this, ControlCharacterInRecipient(address));
        } else {
            SendLetterTo(address);
        }
        // Progress is the share done: address 3 of 8 gives 300 / 8 = 37.
        LoadDlg->SetProgress(0, i * 100 / count);
        // A Cancel, during a transfer or between two, ends the whole list.
        if (LoadDlg->CancelRequested() || listCancelled_) {
            LoadDlg->hide();
            break;
        }
    }
}

void TForm1::SendLetterTo(const QString& address) {
    // The letter without insertion marks, kept in the mail letter file.
    std::string letter = AssembleCurrentLetter(false, false);
    LoadDlg->ReportProgress(10, 0);
    QString letterFile = MailLetterFile();
    // A letter file that cannot be written throws. In list mode that leaves the loop and ends the
    // whole list.
    if (!quillory::WriteFileAtomically(LocalPath(letterFile), letter))
        throw quillory::FileCreateError(letterFile.toStdString());
    LoadDlg->ReportProgress(10, 0);
    quillory::mail::LetterMessageRequest request;
    request.to = EncodeText(address, quillory::Charset::Utf8, false);
    request.from = EncodeText(EmailTab->FromEd->text(), quillory::Charset::Utf8, false);
    request.subject = EncodeText(EmailTab->SubjectEd->text(), quillory::Charset::Utf8, false);
    request.letterFile = LocalPath(letterFile);
    request.charset = std::string(quillory::CharsetName(TemplateCharset));
    request.pictures.templateFolder = LocalPath(QFileInfo(CurrentTemplate).absolutePath());
    for (const PictureSlot* slot : TemplatesTab->Images)
        if (slot->ChosenByPerson()) request.pictures.chosenFiles.push_back(LocalPath(slot->Path()));
    request.pictures.decodesAsPicture = DecodesAsPicture;
    quillory::mail::LetterMessage message = quillory::mail::ComposeLetterMessage(request);
    ReportLeftOutPictures(message.leftOut);
    LoadDlg->ReportProgress(10, 0);
    TransmitMessage(message);
}

// Once per send command, before the first message goes: which files the letter names
// but does not send.
void TForm1::ReportLeftOutPictures(const std::vector<quillory::mail::LeftOutPicture>& leftOut) {
    QStringList sentences;
    for (const auto& picture : leftOut) {
        QString path = FromLocalPath(picture.path);
        // Paths already reported in this send command are skipped, so a list of ten addresses
        // shows each warning once.
        if (reportedLeftOut_.contains(path)) continue;
        reportedLeftOut_.append(path);
        sentences.append(QString("The file \"%1\" %2, so it is left out of the message.")
                             .arg(path, QString::fromUtf8(picture.reason)));
    }
    if (!sentences.isEmpty()) MessageBoxes::ShowWarning(this, sentences.join("\n"));
}

void TForm1::TransmitMessage(const quillory::mail::LetterMessage& message) {
    quillory::mail::SmtpServer server;
    server.host = EncodeText(EmailTab->ServerEd->text().trimmed(), quillory::Charset::Utf8, false);
    server.port = EmailTab->PortEd->text().toStdString();
    server.user = EncodeText(EmailTab->UserEd->text(), quillory::Charset::Utf8, false);
    server.password = EncodeText(EmailTab->PassEd->text(), quillory::Charset::Utf8, false);
    // The time limits are read from the settings file again for every message.
    server.limits = SettingsTimeLimits(SettingsFile());

    TransferThread transfer;
    // activeTransfer_ points at this stack object only while Run is in progress, so CancelTransfer
    // can reach it. Each catch below clears it.
    activeTransfer_ = &transfer;
    connect(&transfer, &TransferThread::connected, this, [this] {
        LoadDlg->ShowProgressText("Sending....", "Connected");
        LoadDlg->ReportProgress(30, 0);
    });
    connect(&transfer, &TransferThread::sent, this, [this](qulonglong bytes) {
        // Bytes count in whole 5000-byte units times 100, capped at 100. So 4999 bytes gives 0,
        // and 5000 or more gives 100.
        LoadDlg->SetProgress(static_cast<int>(std::min<qulonglong>(bytes / 5000 * 100, 100)), -1);
    });
    try {
        transfer.Run([&](quillory::mail::TransferObserver& observer) {
            // The message is written inside Run, dated with the time of writing.
            std::string bytes = quillory::mail::WriteMessage(message, std::time(nullptr));
            quillory::mail::TransmitMessage(server, quillory::mail::EnvelopeAddress(message.from),
                                            quillory::mail::EnvelopeAddress(message.to), bytes, observer);
        });
        activeTransfer_ = nullptr;
        LoadDlg->ReportProgress(30, 0);
        LoadDlg->ReportProgress(10, 0);
    } catch (const SendError& error) {
        activeTransfer_ = nullptr;
        qWarning("Sending to %s failed: %s", message.to.c_str(), error.what());
        // A cancelled transfer marks the list as cancelled, so SendToRecipientList stops after
        // this address.
        if (error.kind() == SendError::Kind::Cancelled) listCancelled_ = true;
        LoadDlg->hide();
        if (closeWhenSendEnds_) return;  // stopped by a close, which no report delays
        if (HasOwnExplanation(error.kind()))
            MessageBoxes::ShowMessage(this, QString::fromUtf8(error.what()));
        else
            MessageBoxes::ShowWarning(this, kSendingFailed, QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        activeTransfer_ = nullptr;
        qWarning("Sending to %s failed: %s", message.to.c_str(), error.what());
        LoadDlg->hide();
        MessageBoxes::ShowWarning(this, kSendingFailed, QString::fromUtf8(error.what()));
    }
}

void TForm1::CancelTransfer() {
    // Does nothing when no transfer is running.
    if (activeTransfer_) activeTransfer_->RequestCancel();
}
