#include "app/letter_sender.h"

#include <QFileInfo>
#include <QImage>

#include "app/letter_session.h"
#include "app/list_send_report.h"
#include "app/list_send_start.h"
#include "app/progress_dialog.h"
#include "app/send_job.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "engine/recipient_list.h"
#include "mail/mail_address.h"
#include "mail/smtp_connection_plan.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::SendError;

namespace {

constexpr const char* kSendingFailed =
    "Sending email failed.  Make sure you have an active internet connection.";

// Failures a person can act on get their own sentence; the rest the general warning.
bool HasOwnExplanation(SendError::Kind kind) {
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
    return !QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))).isNull();
}

// The time limits of the settings file; the usual ones when it cannot be read.
quillory::mail::TimeLimits SettingsTimeLimits(const QString& file) {
    try {
        return quillory::mail::ReadTimeLimits(quillory::ProfileFile(LocalPath(file)).Read());
    } catch (const std::exception&) {
        return {};
    }
}

std::string Utf8(const QString& text) {
    return EncodeText(text, quillory::Charset::Utf8, false);
}

}  // namespace

LetterSender::LetterSender(QWidget* window, LetterSession& session, TLoadDlg& progress,
                           std::function<LetterValues()> values)
    : QObject(window), window_(window), session_(session), progress_(progress), values_(std::move(values)) {}

LetterSender::~LetterSender() {
    delete job_;
}

QString LetterSender::FromAddressProblem(const QString& from) {
    if (from.trimmed().isEmpty())
        return "Type your e-mail address in the From: box before sending. Nothing was sent.";
    if (HasControlCharacter(from))
        return "The From: address contains a line break or another control character. Type it again without "
               "them. Nothing was sent.";
    return {};
}

// The addresses to send to; nothing when the send cannot start (the person has been told).
std::optional<QStringList> LetterSender::Addresses(const SendOrder& order) {
    if (!order.recipientList) {
        if (!HasControlCharacter(order.to)) return QStringList{order.to};
        MessageBoxes::ShowError(window_, ControlCharacterInRecipient(order.to));
        return std::nullopt;
    }
    const QString& path = *order.recipientList;
    if (!quillory::FileExists(LocalPath(path))) {
        MessageBoxes::ShowError(window_, "You must select a valid recipient list.");
        return std::nullopt;
    }
    auto bytes = quillory::ReadFileBytes(LocalPath(path));
    if (!bytes) throw quillory::FileReadError(path.toStdString());
    quillory::Charset charset = quillory::DetectTextCharset(*bytes);
    QStringList addresses;
    for (const std::string& line : quillory::ReadRecipientList(*bytes))
        addresses << DecodeText(line, charset);
    return addresses;
}

void LetterSender::Send(const SendOrder& order) {
    if (job_) return;  // one send at a time
    std::optional<QStringList> addresses;
    try {
        addresses = Addresses(order);
    } catch (const std::exception& error) {
        MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
    }
    if (!addresses) return;

    quillory::mail::SmtpServer server;
    server.host = Utf8(order.host.trimmed());
    server.port = order.port.toStdString();
    server.user = Utf8(order.user);
    server.password = Utf8(order.password);
    server.limits = SettingsTimeLimits(session_.SettingsFile());
    // The letter is made from the values as they stand when the send starts.
    auto compose = [this, values = values_(), order](const QString& address) {
        std::string letter = session_.Assemble(values, false, LetterReader::Mail);
        progress_.ReportProgress(10, 0);
        QString letterFile = session_.MailLetterFile();
        if (!quillory::WriteFileAtomically(LocalPath(letterFile), letter))
            throw quillory::FileCreateError(letterFile.toStdString());
        progress_.ReportProgress(10, 0);
        quillory::mail::LetterMessageRequest request;
        request.to = Utf8(address);
        request.from = Utf8(order.from);
        request.subject = Utf8(order.subject);
        request.letterFile = LocalPath(letterFile);
        request.charset = std::string(quillory::CharsetName(session_.TemplateCharset()));
        request.pictures.templateFolder = LocalPath(QFileInfo(session_.CurrentTemplate()).absolutePath());
        for (const LetterPicture& picture : values.pictures)
            if (picture.chosenByPerson) request.pictures.chosenFiles.push_back(LocalPath(picture.path));
        request.pictures.decodesAsPicture = DecodesAsPicture;
        quillory::mail::LetterMessage message = quillory::mail::ComposeLetterMessage(request);
        ReportLeftOutPictures(message.leftOut);
        progress_.ReportProgress(10, 0);
        return message;
    };

    const bool list = order.recipientList.has_value();
    ListSendStart start;
    if (list) {
        start = ChooseListSendStart(window_, *order.recipientList, static_cast<int>(addresses->size()));
        if (!start.go) return;
        QStringList chosen;
        for (int line : start.lines) chosen << (*addresses)[line - 1];
        *addresses = chosen;
    }
    lines_ = start.lines;
    quiet_ = false;
    report_.reset(list ? new ListSendReport(static_cast<int>(addresses->size()),
                                            ListSendReport::JournalPath(*order.recipientList), start.fresh)
                       : nullptr);
    TellJournalProblem();
    reportedLeftOut_.clear();
    job_ = new SendJob(*addresses, server, compose);
    connect(
        job_, &SendJob::addressStarted, this, [this, list](int number, int count, const QString& address) {
            if (list)
                progress_.ShowProgressText(QString("Sending email....%1/%2").arg(number).arg(count), address);
        });
    connect(job_, &SendJob::connected, this, [this] {
        progress_.ShowProgressText("Sending....", "Connected");
        progress_.ReportProgress(30, 0);
    });
    connect(job_, &SendJob::sent, this, [this](qulonglong bytes) {
        progress_.SetProgress(static_cast<int>(std::min<qulonglong>(bytes / 5000 * 100, 100)), -1);
    });
    connect(job_, &SendJob::addressDone, this, [this](const AddressResult& result) { Report(result); });
    connect(job_, &SendJob::composingFailed, this, [this](const QString& error) {
        progress_.hide();
        MessageBoxes::ShowMessage(window_, error);
    });
    connect(job_, &SendJob::finished, this, &LetterSender::Finish);
    progress_.ShowProgressText("Sending email....", QString());
    progress_.SetProgress(0, 0);
    emit started();
    job_->Start();
}

// Within a list each kind of failure opens its box once; the summary names them all.
void LetterSender::Report(const AddressResult& result) {
    using Outcome = AddressResult::Outcome;
    if (result.outcome == Outcome::Sent) {
        progress_.ReportProgress(30, 0);
        progress_.ReportProgress(10, 0);
    }
    const bool refused = result.outcome == Outcome::Refused;
    const QString kind = refused                          ? QString("control character")
                         : HasOwnExplanation(result.kind) ? result.error
                                                          : QString(kSendingFailed);
    const QString reason =
        refused ? QString("contains a line break or another control character") : result.error;
    // A send the person cancelled is not a failure of its address.
    const bool cancelled = result.kind == SendError::Kind::Cancelled;
    const bool firstOfKind =
        report_ && !cancelled ? report_->Add(result, lines_.value(result.number - 1), kind, reason) : true;
    TellJournalProblem();
    if (result.outcome != Outcome::Sent && firstOfKind) ShowFailure(result);
    if (report_) progress_.SetProgress(0, result.number * 100 / job_->Count());
    emit addressDone(result);
}

void LetterSender::ShowFailure(const AddressResult& result) {
    progress_.hide();
    if (result.outcome == AddressResult::Outcome::Refused)
        MessageBoxes::ShowWarning(window_, ControlCharacterInRecipient(result.address));
    else if (quiet_)  // a send stopped by closing the window reports nothing
        return;
    else if (HasOwnExplanation(result.kind))
        MessageBoxes::ShowMessage(window_, result.error);
    else
        MessageBoxes::ShowWarning(window_, kSendingFailed, result.error);
}

void LetterSender::TellJournalProblem() {
    if (!report_) return;
    if (QString problem = report_->TakeJournalProblem(); !problem.isEmpty())
        MessageBoxes::ShowWarning(window_, problem);
}

void LetterSender::Cancel(bool quietly) {
    if (!job_) return;
    quiet_ = quiet_ || quietly;
    job_->Cancel();
}

void LetterSender::Finish() {
    progress_.hide();
    if (report_ && report_->HasFailures() && !quiet_) report_->ShowSummary(window_);
    report_.reset();
    job_->deleteLater();
    job_ = nullptr;
    emit finished();
}

// Once per send command, before the first message goes: which files the letter names
// but does not send.
void LetterSender::ReportLeftOutPictures(const std::vector<quillory::mail::LeftOutPicture>& leftOut) {
    QStringList sentences;
    for (const auto& picture : leftOut) {
        QString path = FromLocalPath(picture.path);
        if (reportedLeftOut_.contains(path)) continue;
        reportedLeftOut_.append(path);
        sentences.append(QString("The file \"%1\" %2, so it is left out of the message.")
                             .arg(path, QString::fromUtf8(picture.reason)));
    }
    if (!sentences.isEmpty()) MessageBoxes::ShowWarning(window_, sentences.join("\n"));
}
