// Sending the letter as an e-mail, driven by the Email page: one address or every
// recipient of a list (address lines, or a table whose columns give each recipient's own
// values), with the progress dialog and a sentence for each failure a person can act
// on. The transfers run in a SendJob on one worker thread, so the program stays
// responsive meanwhile; the dialog is brought up to date at screen rate.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/list_send_report_window.h"
#include "app/list_send_start.h"
#include "mail/letter_message.h"
#include "mail/list_sender.h"
#include "mail/smtp_server.h"

class LetterSession;
class ListSendCheck;
class ListSendReport;
class PreferencesPage;
class QTemporaryDir;
class QWidget;
class RecipientMessages;
struct PdfLetters;
class SendJob;
class TLoadDlg;
struct AddressResult;
struct LetterValues;

// What the Email page asks for.
struct SendOrder {
    QString from;
    QString subject;
    QString to;                            // one address, when no recipient list is used
    std::optional<QString> recipientList;  // the list file, when one is used
    QString host, port, user, password;
    // The password kept for another account (server, user): a resume goes out through the
    // account its send was recorded with, whichever account the Email page names now.
    std::function<QString(const QString&, const QString&)> passwordOf;
    // The Cc and Bcc boxes: copies for every recipient whose list row names none.
    QString cc = {}, bcc = {};
    // The letter file whose text carries the letter when letters go as PDF attachments.
    QString pdfMessage = {};
};

// Prints each recipient's letter as it stands to a PDF in the folder (LetterPdfFile
// names each file); false when the person cancelled. Throws with a sentence.
using LetterPdfMaker =
    std::function<bool(const std::vector<quillory::Recipient>& recipients, const QString& folder)>;

class LetterSender : public QObject {
    Q_OBJECT
public:
    // `values` and `captions` give the entry boxes' texts and captions as they stand;
    // `preferences` holds the settings of a list send.
    LetterSender(QWidget* window, LetterSession& session, TLoadDlg& progress, const PreferencesPage& preferences,
                 std::function<LetterValues()> values,
                 std::function<std::vector<quillory::EntryCaption>()> captions);
    ~LetterSender() override;

    // Why a From: text cannot be sent from; empty when it can.
    static QString FromAddressProblem(const QString& from);

    bool Busy() const { return job_ != nullptr || check_ != nullptr; }
    // Starts sending and returns; `finished` follows. Refused while a send runs.
    void Send(const SendOrder& order);
    // The recipients of a list file as a send reads them, with the captions of the
    // window's entry boxes (throws as ReadListRecipients does).
    ListToSend ListRecipients(const QString& listFile) const;
    // Sends one recipient's letter (their values and subject) to `address` instead of
    // theirs, such as a test letter to oneself; as Send, `finished` follows.
    void SendRecipientLetterTo(const SendOrder& order, const quillory::Recipient& recipient,
                               const QString& address);
    // Goes on with the recorded send of `listFile` (ListSendRecordOf) as `start` says:
    // its letter, list, server and pacing as they were when it began. `boxes` gives the
    // password of the account the Email page names now, used when it is the record's.
    void ResumeRecordedSend(const SendOrder& boxes, const QString& listFile, quillory::mail::ListStart start);
    // Who prints the letters when they go as PDF attachments (Preferences).
    void SetLetterPdfMaker(LetterPdfMaker maker) { pdfMaker_ = std::move(maker); }
    // Stops the send under way; with `quietly`, its failures are no longer reported.
    void Cancel(bool quietly = false);
    // The report window of the latest list send, while it is open.
    ListSendReportWindow* ReportWindow() const { return reportWindow_; }

signals:
    void started();
    void finished();
    // What the send did, in a sentence for the status bar, such as "Letter sent to
    // ann@example.org" or "30 letters sent to friends.csv"; not after a quiet cancel.
    void told(const QString& sentence);

private:
    std::optional<quillory::mail::ListSendSettings> ListSettings();
    quillory::mail::SmtpServer Server(const SendOrder& order) const;
    bool Start(const SendOrder& order, ListToSend list, const QString& listFile,
               quillory::mail::ListStart start, const quillory::mail::ListSendSettings& settings);
    bool LetterOfListSend(const SendOrder& order, ListToSend& list, const QString& listFile,
                          quillory::mail::ListStart start, quillory::mail::SmtpServer& server,
                          quillory::mail::ListSendSettings& settings, std::unique_ptr<RecipientMessages>& messages);
    bool CheckLetter(RecipientMessages& messages, const quillory::Recipient& first);
    bool LettersAsPdf(const SendOrder& order, quillory::mail::RecipientSource& recipients,
                      RecipientMessages& messages);
    void CheckEnded();
    void EndCheck();
    void ShowProgress();
    void Report(const AddressResult& result);
    void Tell(std::function<void()> box);
    void ShowFailure(const AddressResult& result);
    void Finish();
    QString DoneSentence(const quillory::mail::ListSendSummary& summary) const;
    static QString NotCopiedText(std::size_t notCopied);

    QWidget* window_;
    LetterSession& session_;
    TLoadDlg& progress_;
    const PreferencesPage& preferences_;
    std::function<LetterValues()> values_;
    std::function<std::vector<quillory::EntryCaption>()> captions_;
    SendJob* job_ = nullptr;
    // The check before a list send, from Send until the send starts or is given up.
    ListSendCheck* check_ = nullptr;
    bool answerAwaited_ = false;
    SendOrder checkedOrder_;
    quillory::mail::ListSendSettings checkedSettings_;
    bool quiet_ = false;
    bool list_ = false;
    bool table_ = false;
    int messagesPerMinute_ = 0;
    std::chrono::steady_clock::time_point listStartedAt_;
    QString listFile_;
    QString sentTo_;           // the one address of a single send
    bool testLetter_ = false;  // the single send is a test letter to oneself
    std::unique_ptr<ListSendReport> report_;  // while a list is sent
    QTimer progressTimer_;
    std::vector<std::function<void()>> boxes_;  // waiting while another box is open
    bool showingBox_ = false;
    bool finishWaiting_ = false;
    QPointer<ListSendReportWindow> reportWindow_;
    LetterPdfMaker pdfMaker_;
    std::string recordFolder_;                 // of the list send under way, once recorded
    bool fromRecord_ = false;                  // the send goes on from its record
    std::unique_ptr<PdfLetters> recordedPdf_;  // a recorded send's letters as PDFs
    std::unique_ptr<QTemporaryDir> pdfTemporary_;  // a single letter's PDF
};
