#include "app/letter_sender.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>
#include <set>

#include "app/letter_session.h"
#include "app/list_recipients.h"
#include "app/list_send_record.h"
#include "app/list_send_check.h"
#include "app/list_send_check_window.h"
#include "app/list_send_report.h"
#include "app/list_send_report_window.h"
#include "app/preferences_page.h"
#include "app/progress_dialog.h"
#include "app/recipient_messages.h"
#include "app/send_job.h"
#include "app/sent_copy_box.h"
#include "engine/errors.h"
#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "mail/letter_pdf.h"
#include "mail/mail_address.h"
#include "mail/send_record.h"
#include "mail/send_pacing.h"
#include "mail/sent_folder.h"
#include "mail/smtp_connection_plan.h"
#include "ui/message_boxes.h"
#include "ui/text_codec.h"

using quillory::mail::SendError;

namespace {

constexpr const char* kSendingFailed =
    "Sending email failed.  Make sure you have an active internet connection.";
constexpr int kProgressIntervalMs = 40;  // about the rate a screen shows changes at

// Failures a person can act on get their own sentence; the rest the general warning.
bool HasOwnExplanation(SendError::Kind kind) {
    switch (kind) {
        case SendError::Kind::Authentication:
        case SendError::Kind::Tls:
        case SendError::Kind::InsecureLogin:
        case SendError::Kind::InvalidPort:
        case SendError::Kind::Address:
        case SendError::Kind::TimedOut:
        case SendError::Kind::Refused:
        case SendError::Kind::Picture:
        case SendError::Kind::Attachment:
            return true;
        default:
            return false;
    }
}

bool HasControlCharacter(const QString& text) {
    return quillory::mail::HasControlCharacter(text.toStdString());
}

QString ControlCharacterInRecipient(const QString& address) {
    return QString::fromStdString(quillory::mail::ControlCharacterSentence(Utf8(address)));
}

// The settings file, or an empty one when it cannot be read.
quillory::ProfileDocument ReadSettings(const QString& file) {
    try {
        return quillory::ProfileFile(LocalPath(file)).Read();
    } catch (const std::exception&) {
        return {};
    }
}

// Where copies of the letters go, when the person keeps them: the account the letters
// go through, at the IMAP server the Preferences page names or the SMTP server's one.
std::optional<quillory::mail::ImapAccount> SentCopyAccount(const SentCopyChoice& choice,
                                                            const quillory::mail::SmtpServer& server) {
    if (!choice.keep) return std::nullopt;
    quillory::mail::ImapAccount account;
    account.host = choice.server.isEmpty() ? quillory::mail::ImapHostFor(server.host) : Utf8(choice.server);
    account.port = choice.port.toStdString();
    account.user = server.user;
    account.password = server.password;
    account.folder = Utf8(choice.folder);
    account.caFile = server.caFile;
    account.limits = server.limits;
    return account;
}

// The copies and the list's folder of a send; a test letter to oneself goes without copies.
LetterExtras ExtrasOf(const SendOrder& order, bool testLetter) {
    LetterExtras extras;
    if (!testLetter) {
        extras.cc = Utf8(order.cc);
        extras.bcc = Utf8(order.bcc);
    }
    if (order.recipientList) extras.listFolder = LocalPath(QFileInfo(*order.recipientList).absolutePath());
    return extras;
}

}  // namespace

LetterSender::LetterSender(QWidget* window, LetterSession& session, TLoadDlg& progress,
                           const PreferencesPage& preferences, std::function<LetterValues()> values,
                           std::function<std::vector<quillory::EntryCaption>()> captions)
    : QObject(window),
      window_(window),
      session_(session),
      progress_(progress),
      preferences_(preferences),
      values_(std::move(values)),
      captions_(std::move(captions)) {
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &LetterSender::ShowProgress);
}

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

ListToSend LetterSender::ListRecipients(const QString& listFile) const {
    return ListToSendFrom(ReadListRecipients(listFile, session_, captions_()), listFile);
}

quillory::mail::SmtpServer LetterSender::Server(const SendOrder& order) const {
    quillory::mail::SmtpServer server;
    server.host = Utf8(order.host.trimmed());
    server.port = order.port.toStdString();
    server.user = Utf8(order.user);
    server.password = Utf8(order.password);
    server.limits = quillory::mail::ReadTimeLimits(ReadSettings(session_.SettingsFile()));
    return server;
}

// How a list goes out, from the Preferences page and the settings file; nothing when a
// setting cannot be used (the person has been told).
std::optional<quillory::mail::ListSendSettings> LetterSender::ListSettings() {
    quillory::mail::ListSendSettings settings;
    settings.keepConnection = preferences_.CBKeepConnection->isChecked();
    const QString pacing = preferences_.PacingEd->text();
    std::optional<int> limit = quillory::mail::SendPacing::ParseLimit(pacing.toStdString());
    if (!limit) {
        MessageBoxes::ShowError(window_, QString("\"%1\" cannot be used as the number of messages a minute on the "
                                                 "Preferences page: type a whole number of 1 or more, or leave "
                                                 "it empty for no limit. Nothing was sent.")
                                             .arg(pacing));
        return std::nullopt;
    }
    settings.messagesPerMinute = *limit;
    // The pause before a temporary refusal is tried again: [SMTP time limits] Retry pause=seconds.
    const int pause = ReadSettings(session_.SettingsFile()).ReadInteger("SMTP time limits", "Retry pause", 0);
    if (pause >= 1) settings.retry.pause = std::chrono::seconds(pause);
    return settings;
}

void LetterSender::Send(const SendOrder& order) {
    if (Busy()) return;  // one send at a time
    if (!order.recipientList) {
        if (HasControlCharacter(order.to)) {
            MessageBoxes::ShowError(window_, ControlCharacterInRecipient(order.to));
            return;
        }
        // Without an address there is nobody to send to: the server is never asked.
        if (order.to.trimmed().isEmpty()) {
            MessageBoxes::ShowError(window_, "Type the recipient's address in the To: box before sending. Nothing "
                                             "was sent.");
            return;
        }
        // One address: one attempt, no journal, as a single letter always went.
        ListToSend single;
        single.recipients = std::make_unique<quillory::mail::RecipientVectorSource>(
            std::vector<quillory::Recipient>{{order.to.toStdString(), {}, {}}});
        quillory::mail::ListSendSettings settings;
        settings.retry.retries = 0;
        sentTo_ = order.to.trimmed();
        testLetter_ = false;
        Start(order, std::move(single), {}, quillory::mail::ListStart::FromTheTop, settings);
        return;
    }
    const QString& path = *order.recipientList;
    if (!quillory::FileExists(LocalPath(path))) {
        MessageBoxes::ShowError(window_, "You must select a valid recipient list.");
        return;
    }
    std::optional<quillory::mail::ListSendSettings> settings = ListSettings();
    if (!settings) return;
    quillory::RecipientListContents contents;
    try {
        contents = ReadListRecipients(path, session_, captions_());
    } catch (const std::exception& error) {
        MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
        return;
    }
    // The check runs beside the window; the send goes on from CheckEnded.
    check_ = new ListSendCheck(session_, values_(), std::move(contents), captions_(), this);
    check_->SetExtras(ExtrasOf(order, false), preferences_.AttachmentLimitBytes());
    checkedOrder_ = order;
    checkedSettings_ = *settings;
    connect(check_, &ListSendCheck::finished, this, &LetterSender::CheckEnded);
    emit started();
    progress_.ShowProgressText("Checking the list....", QString());
    progress_.SetProgress(0, 0);
    progressTimer_.start();
    check_->Start();
}

void LetterSender::CheckEnded() {
    progressTimer_.stop();
    progress_.hide();
    const quillory::mail::SendCheckResult& result = check_->Result();
    if (result.cancelled) {
        EndCheck();
        return;
    }
    answerAwaited_ = true;
    AskToSendToList(window_, result, [this](CheckAnswer answer) {
        answerAwaited_ = false;
        if (answer == CheckAnswer::Cancel || !check_) {
            EndCheck();
            return;
        }
        // The recipients left out are set aside by the send and journalled; the list
        // file stays as it is. A recipient's number in the send counts from 1.
        checkedSettings_.leaveOut.clear();
        checkedSettings_.repeatsToo = answer == CheckAnswer::SendRepeatsToo;
        if (answer == CheckAnswer::SendLeavingOut)
            for (size_t index : check_->Result().RecipientsToLeaveOut()) checkedSettings_.leaveOut.push_back(index + 1);
        const QString path = *checkedOrder_.recipientList;
        ListToSend list;
        try {
            list = ListToSendFrom(check_->TakeContents(), path);
        } catch (const std::exception& error) {
            EndCheck();
            MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
            return;
        }
        check_->deleteLater();
        check_ = nullptr;
        ListSendStart start = ChooseListSendStart(window_, *list.recipients, path);
        if (!start.go) {
            emit finished();
            return;
        }
        Start(checkedOrder_, std::move(list), path, start.start, checkedSettings_);
    });
}

// The check ended without a send: the Send button comes back.
void LetterSender::EndCheck() {
    if (check_) check_->deleteLater();
    check_ = nullptr;
    emit finished();
}

void LetterSender::SendRecipientLetterTo(const SendOrder& order, const quillory::Recipient& recipient,
                                         const QString& address) {
    if (Busy()) return;
    ListToSend one;
    one.table = true;  // the recipient's own subject too
    quillory::Recipient toAddress = recipient;
    toAddress.address = address.toStdString();
    toAddress.cc.clear();  // a test letter goes to the one address
    toAddress.bcc.clear();
    one.recipients = std::make_unique<quillory::mail::RecipientVectorSource>(
        std::vector<quillory::Recipient>{std::move(toAddress)});
    quillory::mail::ListSendSettings settings;
    settings.retry.retries = 0;
    sentTo_ = address.trimmed();
    testLetter_ = true;
    Start(order, std::move(one), {}, quillory::mail::ListStart::FromTheTop, settings);
}

bool LetterSender::Start(const SendOrder& order, ListToSend list, const QString& listFile,
                         quillory::mail::ListStart start, const quillory::mail::ListSendSettings& settings) {
    list_ = !listFile.isEmpty();
    table_ = list.table;
    listFile_ = listFile;
    messagesPerMinute_ = settings.messagesPerMinute;
    quiet_ = false;
    report_.reset(list_ ? new ListSendReport : nullptr);
    recordFolder_.clear();
    recordedPdf_.reset();
    fromRecord_ = false;
    listStartedAt_ = std::chrono::steady_clock::now();
    progress_.ShowProgressText("Sending email....", QString());
    progress_.SetProgress(0, 0);
    emit started();
    // The letter is made from the values as they stand when the send starts, or, for a list
    // send that goes on, from its record.
    std::unique_ptr<RecipientMessages> messages;
    quillory::mail::SmtpServer server = Server(order);
    quillory::mail::ListSendSettings used = settings;
    if (list_ && !LetterOfListSend(order, list, listFile, start, server, used, messages)) {
        progress_.hide();
        emit finished();
        return false;
    }
    messagesPerMinute_ = used.messagesPerMinute;
    used.sentCopy = SentCopyAccount(preferences_.SentCopy->Values(), server);
    if (!messages) {
        messages =
            std::make_unique<RecipientMessages>(session_, values_(), order.from, order.subject, list.table);
        messages->SetExtras(ExtrasOf(order, testLetter_ && !list_));
    }
    if (!CheckLetter(*messages, {list_ ? std::string() : order.to.toStdString(), {}, {}})) {
        emit finished();
        return false;
    }
    if (!LettersAsPdf(order, *list.recipients, *messages)) {
        progress_.hide();
        emit finished();
        return false;
    }
    progress_.ReportProgress(30, 0);
    SendJobOrder jobOrder{std::move(list.recipients), LocalPath(listFile), start, server, used};
    job_ = new SendJob(std::move(jobOrder), std::move(messages));
    connect(job_, &SendJob::addressFailed, this, &LetterSender::Report);
    connect(job_, &SendJob::addressSetAside, this, [this](const AddressResult& result) {
        if (report_) {
            report_->AddAside(result);  // a list tells them in its report
        } else if (result.outcome == AddressResult::Outcome::Unknown) {
            Tell([this, result] {
                progress_.hide();
                MessageBoxes::ShowWarning(window_,
                                          "The mail server had the whole message, but the connection ended before "
                                          "it confirmed it: the letter may or may not have arrived.",
                                          result.error);
            });
        }
    });
    connect(job_, &SendJob::addressNotCopied, this, [this](const AddressResult& result) {
        if (report_) {
            report_->AddNotCopied(result);  // a list tells them in its report
            return;
        }
        Tell([this, result] {
            progress_.hide();
            MessageBoxes::ShowWarning(
                window_, QString("The letter was sent, but no copy of it could be put in your Sent folder. %1")
                             .arg(result.error));
        });
    });
    connect(job_, &SendJob::journalMoved, this, [this](const QString& path) {
        Tell([this, path] {
            MessageBoxes::ShowMessage(
                window_, QString("The send journal of this list cannot be kept safely beside the list (its folder "
                                 "cannot be written, or a link or something else than a file stands in its place), "
                                 "so it is kept in \"%1\".")
                             .arg(path));
        });
    });
    connect(job_, &SendJob::journalLost, this, [this](const QString& sentence) {
        Tell([this, sentence] { MessageBoxes::ShowWarning(window_, sentence); });
    });
    connect(job_, &SendJob::stopped, this, [this](const QString& sentence) {
        Tell([this, sentence] {
            progress_.hide();
            MessageBoxes::ShowMessage(window_, sentence);
        });
    });
    connect(job_, &SendJob::finished, this, &LetterSender::Finish);
    job_->Start();
    progressTimer_.start();
    return true;
}

// A list send from the top writes its record; one that goes on takes the letter, the list,
// the server and the pacing from the record (and writes one when there is none). False,
// with the person told, when a record cannot be used.
bool LetterSender::LetterOfListSend(const SendOrder& order, ListToSend& list, const QString& listFile,
                                    quillory::mail::ListStart start, quillory::mail::SmtpServer& server,
                                    quillory::mail::ListSendSettings& settings,
                                    std::unique_ptr<RecipientMessages>& messages) {
    if (start != quillory::mail::ListStart::FromTheTop) {
        try {
            if (std::optional<RecordedSend> recorded = ListSendRecordOf(listFile)) {
                const quillory::mail::SendRecord& record = recorded->record;
                const bool sameAccount =
                    Utf8(order.host.trimmed()) == record.server.host && Utf8(order.user) == record.server.user;
                list = RecordedList(record);
                table_ = list.table;
                QString password = order.password;
                if (!sameAccount)
                    password = order.passwordOf ? order.passwordOf(QString::fromStdString(record.server.host),
                                                                   QString::fromStdString(record.server.user))
                                                : QString();
                server = RecordedServer(record, password);
                // The pacing and the connection as recorded; what the check now chose to leave out stays.
                quillory::mail::ListSendSettings pacing = RecordedSettings(record);
                pacing.retry.retries = settings.retry.retries;
                pacing.leaveOut = std::move(settings.leaveOut);
                settings = std::move(pacing);
                messages = RecordedMessages(*recorded);
                fromRecord_ = true;
                if (record.asPdf)
                    recordedPdf_ = std::make_unique<PdfLetters>(PdfLetters{
                        quillory::mail::SendRecordPdfFolder(recorded->folder),
                        quillory::ReadFileBytes(record.StoredPath(recorded->folder, record.pdfMessage)).value_or(""),
                        Utf8(QFileInfo(FromLocalPath(record.templatePath)).completeBaseName())});
                NoteListSend(session_, listFile);
                return true;
            }
        } catch (const std::exception& error) {
            progress_.hide();
            MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
            return false;
        }
    }
    if (!list.recipients) {  // a recorded send whose record has gone since: the list as it is now
        try {
            list = ListRecipients(listFile);
            table_ = list.table;
        } catch (const std::exception& error) {
            progress_.hide();
            MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
            return false;
        }
    }
    try {
        quillory::mail::SendRecord record = RecordOfListSend(session_, values_(), captions_(), order.from,
                                                             order.subject, list.table, listFile, server, settings);
        record.cc = Utf8(order.cc);  // a resume copies as this send does
        record.bcc = Utf8(order.bcc);
        record.asPdf = preferences_.SendAsPdf();
        if (record.asPdf) record.pdfMessage.path = LocalPath(order.pdfMessage);
        recordFolder_ = quillory::mail::WriteSendRecord(
            quillory::mail::SendRecordPlacesFor(LocalPath(QFileInfo(listFile).absoluteFilePath())), std::move(record));
        NoteListSend(session_, listFile);
    } catch (const std::exception&) {
        MessageBoxes::ShowWarning(window_,
                                  "The record of this send cannot be written beside the list or in the state "
                                  "folder. The letters go out; if the send stops, going on with it sends the "
                                  "letter as the boxes hold it then.");
    }
    return true;
}

void LetterSender::ResumeRecordedSend(const SendOrder& boxes, const QString& listFile,
                                      quillory::mail::ListStart start) {
    if (Busy()) return;
    SendOrder order = boxes;
    order.recipientList = listFile;
    ListToSend none;  // the record's list takes its place
    quillory::mail::ListSendSettings settings;
    Start(order, std::move(none), listFile, start, settings);
}

// With letters sent as PDF attachments: a recorded send's PDFs, made when it began; else
// each recipient's letter printed now, into the send's record (so that a resume sends the
// same) or, for a single letter, a folder of its own. False, with the person told, when
// the message that carries the PDFs cannot be read or the person cancelled the printing.
bool LetterSender::LettersAsPdf(const SendOrder& order, quillory::mail::RecipientSource& recipients,
                                RecipientMessages& messages) {
    // A send that goes on sends as it began, whatever the Preferences say now.
    if (fromRecord_) {
        if (recordedPdf_) messages.SetPdfLetters(*recordedPdf_);
        return true;
    }
    if (!preferences_.SendAsPdf()) return true;
    const QString messageFile = order.pdfMessage.trimmed();
    std::optional<std::string> message;
    if (!messageFile.isEmpty()) message = quillory::ReadFileBytes(LocalPath(messageFile));
    if (!message) {
        MessageBoxes::ShowError(window_, QString("The letters go as PDF attachments (Preferences), but the message that "
                                                 "carries them cannot be read: \"%1\". Choose a letter file in "
                                                 "\"Message with the PDF\" on the Email page. Nothing was sent.")
                                             .arg(messageFile));
        return false;
    }
    QString folder;
    try {
        if (!recordFolder_.empty()) {
            folder = FromLocalPath(quillory::mail::SendRecordPdfFolder(recordFolder_));
        } else {
            pdfTemporary_ = std::make_unique<QTemporaryDir>();
            if (!pdfTemporary_->isValid()) throw quillory::FileCreateError(Utf8(pdfTemporary_->path()));
            folder = pdfTemporary_->path();
        }
        // Each letter once, also where a list names an address twice.
        std::vector<quillory::Recipient> letters;
        std::set<std::string> files;
        quillory::Recipient recipient;
        recipients.Restart();
        for (std::size_t number = 0; recipients.Next(recipient, number);)
            if (!QString::fromStdString(recipient.address).trimmed().isEmpty() &&
                files.insert(quillory::mail::LetterPdfFile(recipient)).second)
                letters.push_back(recipient);
        recipients.Restart();
        progress_.hide();
        const bool printed = pdfMaker_ && pdfMaker_(letters, folder);
        if (!printed) return false;
        progress_.ShowProgressText("Sending email....", QString());
    } catch (const std::exception& error) {
        progress_.hide();
        MessageBoxes::ShowError(window_, QString::fromUtf8(error.what()) + " Nothing was sent.");
        return false;
    }
    messages.SetPdfLetters(PdfLetters{LocalPath(folder), *message,
                                      Utf8(QFileInfo(session_.CurrentTemplate()).completeBaseName())});
    return true;
}

// Once per send, before the first message goes: the letter can be made, and which files
// it names but does not send. The letter goes to the mail letter file as it always did.
bool LetterSender::CheckLetter(RecipientMessages& messages, const quillory::Recipient& first) {
    try {
        quillory::mail::LetterMessage message = messages.Compose(first);
        const QString letterFile = session_.MailLetterFile();
        if (!quillory::WriteFileAtomically(LocalPath(letterFile), messages.LastLetter()))
            throw quillory::FileCreateError(letterFile.toStdString());
        QStringList sentences;
        for (const auto& picture : message.leftOut)
            sentences.append(QString("The file \"%1\" %2, so it is left out of the message.")
                                 .arg(FromLocalPath(picture.path), QString::fromUtf8(picture.reason)));
        if (!sentences.isEmpty()) MessageBoxes::ShowWarning(window_, sentences.join("\n"));
        return true;
    } catch (const std::exception& error) {
        progress_.hide();
        MessageBoxes::ShowMessage(window_, QString::fromUtf8(error.what()));
        return false;
    }
}

void LetterSender::ShowProgress() {
    if (check_) {
        progress_.ShowState("Checking the list....", QString("%1%").arg(check_->Percent()), check_->Percent(), -1);
        return;
    }
    if (!job_ || showingBox_) return;  // the dialog stays hidden while a failure is told
    const SendProgress now = job_->Progress();
    int bar1 = !now.connected   ? 30
               : now.bytes == 0 ? 60
                                : static_cast<int>(std::min<qulonglong>(now.bytes / 5000 * 100, 100));
    if (!list_) {
        progress_.ShowState(now.connected ? "Sending...." : QString(),
                            now.connected ? "Connected" : QString(), bar1, -1);
        return;
    }
    if (now.position == 0) return;
    QString detail = "To " + now.address;
    progress_.SetBarCaptions("This letter", AllLettersCaption(now.done, now.count,
                                                              std::chrono::steady_clock::now() - listStartedAt_));
    const auto left = now.waitingUntil - std::chrono::steady_clock::now();
    if (left > std::chrono::steady_clock::duration::zero()) {
        const long long seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
        detail = now.waitingToRetry
                     ? QString("The server asked to try again later; trying again in %1 s").arg(seconds)
                     : QString("Waiting %1 s before the next message (at most %2 a minute)")
                           .arg(seconds)
                           .arg(messagesPerMinute_);
        bar1 = 0;
    }
    progress_.ShowState(QString("Sending email....%1/%2").arg(now.position).arg(now.count), detail, bar1,
                        now.count > 0 ? now.done * 100 / now.count : 0);
}

// Within a list each kind of failure opens its box once; the report names them all.
void LetterSender::Report(const AddressResult& result) {
    const bool refused = result.outcome == AddressResult::Outcome::Refused;
    // Refusals differ by address and reply: the first opens its box, the report names all.
    const QString kind = refused                                        ? QString("control character")
                         : result.kind == SendError::Kind::Refused     ? QString("refused by the server")
                         : result.error.contains("SMTPUTF8")           ? QString("needs SMTPUTF8")
                         : HasOwnExplanation(result.kind)              ? result.error
                                                                        : QString(kSendingFailed);
    const QString reason =
        refused ? QString("contains a line break or another control character") : result.error;
    // A send the person cancelled is not a failure of its address.
    const bool cancelled = result.kind == SendError::Kind::Cancelled;
    const bool firstOfKind = report_ && !cancelled ? report_->Add(result, kind, reason) : true;
    if (firstOfKind) Tell([this, result] { ShowFailure(result); });
}

// Boxes come one after the other: one that arrives while another is open waits for it.
void LetterSender::Tell(std::function<void()> box) {
    boxes_.push_back(std::move(box));
    if (showingBox_) return;
    showingBox_ = true;
    while (!boxes_.empty()) {
        auto next = std::move(boxes_.front());
        boxes_.erase(boxes_.begin());
        next();
    }
    showingBox_ = false;
    if (std::exchange(finishWaiting_, false)) Finish();
}

void LetterSender::ShowFailure(const AddressResult& result) {
    progress_.hide();
    if (result.outcome == AddressResult::Outcome::Refused)
        MessageBoxes::ShowWarning(window_, ControlCharacterInRecipient(result.address));
    else if (quiet_)  // a send stopped by closing the window reports nothing
        return;
    else if (result.kind == SendError::Kind::Refused)  // the server said no: its words, not the network's
        MessageBoxes::ShowWarning(window_, result.error);
    else if (HasOwnExplanation(result.kind))
        MessageBoxes::ShowMessage(window_, result.error);
    else
        MessageBoxes::ShowWarning(window_, kSendingFailed, result.error);
}

void LetterSender::Cancel(bool quietly) {
    if (check_) {
        check_->Cancel();
        if (answerAwaited_)
            if (auto* window = window_->findChild<ListSendCheckWindow*>()) window->reject();
        return;
    }
    if (!job_) return;
    quiet_ = quiet_ || quietly;
    job_->Cancel();
}

// "Letter sent to ann@example.org", "Test letter sent to kate@example.org", "30 letters
// sent to friends.csv"; empty for a single letter that did not go.
QString LetterSender::DoneSentence(const quillory::mail::ListSendSummary& summary) const {
    if (!list_) {
        if (summary.sent != 1) return {};
        return QString(testLetter_ ? "Test letter sent to %1" : "Letter sent to %1").arg(sentTo_);
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);  // the program speaks English
    const QString sent = summary.sent == 1 ? QString("1 letter") : english.toString(qulonglong(summary.sent)) + " letters";
    const QString sentence = QString("%1 sent to %2").arg(sent, QFileInfo(listFile_).fileName());
    return summary.cancelled ? "Sending was cancelled: " + sentence : sentence;
}

// "; 3 not copied to the Sent folder", after the summary of a list send; empty without.
QString LetterSender::NotCopiedText(std::size_t notCopied) {
    if (notCopied == 0) return {};
    return QString("; %1 not copied to the Sent folder")
        .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(notCopied)));
}

void LetterSender::Finish() {
    if (showingBox_) {
        finishWaiting_ = true;  // the report comes after the boxes
        return;
    }
    progressTimer_.stop();
    const quillory::mail::ListSendSummary& summary = job_->Summary();
    if (list_ && summary.toTry > 0)
        progress_.SetProgress(-1, static_cast<int>(summary.tried * 100 / summary.toTry));
    progress_.hide();
    // The mail letter file holds the latest letter composed.
    if (list_ && !job_->Messages().LastLetter().empty())
        quillory::WriteFileAtomically(LocalPath(session_.MailLetterFile()), job_->Messages().LastLetter());
    const QString done = quiet_ ? QString() : DoneSentence(summary);
    if (!done.isEmpty()) emit told(done);
    // A list send ends with its report, also when nothing failed: the person sees what
    // went out and where the journal is.
    if (report_ && !quiet_) {
        if (reportWindow_) reportWindow_->close();
        const QString journal = summary.journalPath.empty() ? listFile_ + ".journal"
                                                            : FromLocalPath(summary.journalPath);
        const QString summaryText =
            report_->HasFailures()
                ? ListSendReport::SummaryText(static_cast<int>(summary.sent),
                                              static_cast<int>(summary.toTry + summary.skipped),
                                              static_cast<int>(summary.failed), static_cast<int>(summary.unknown),
                                              static_cast<int>(summary.skipped)) +
                      NotCopiedText(summary.notCopied)
                : done + ". Nothing failed.";
        reportWindow_ =
            new ListSendReportWindow(window_, summaryText, report_->Failures(), table_ ? "Row" : "Line", journal);
        reportWindow_->show();
    }
    // Everyone has the letter: nothing is left to offer at the next start.
    if (list_ && !summary.cancelled && summary.failedInAll == 0 && summary.unknownInAll == 0 &&
        summary.tried == summary.toTry)
        ForgetListSend(session_, listFile_);
    report_.reset();
    job_->deleteLater();
    job_ = nullptr;
    emit finished();
}
