// One send command on one worker thread: the mail core's list sender goes through the
// recipients (one address, or every recipient of a list), makes each message and sends
// it, so the event loop never waits for the job. The window reads the job's progress
// from counters at screen rate and hears of failures, which are rare, by signals. One
// cancel flag ends the transfer under way and the recipients after it.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "app/recipient_messages.h"
#include "mail/list_sender.h"
#include "mail/recipient_source.h"
#include "mail/send_error.h"
#include "mail/smtp_server.h"
#include "mail/smtp_transport.h"

class QThread;

// What became of one recipient.
struct AddressResult {
    enum class Outcome {
        Sent,
        Refused,  // not sent: the address holds a line break or another control character
        Failed,   // the transfer failed; `kind` and `error` say how
        Unknown,  // the whole message reached the server, but its answer never came
        Skipped,  // never tried: no address, or the address of an earlier recipient
    };
    int number = 0;  // the recipient's number in the list (from 1)
    QString address;
    Outcome outcome = Outcome::Sent;
    quillory::mail::SendError::Kind kind = quillory::mail::SendError::Kind::Other;
    QString error;
    QString reply;  // the server's refusal as it answered, for kind Refused
};

// What a send is to do besides making the messages.
struct SendJobOrder {
    std::unique_ptr<quillory::mail::RecipientSource> recipients;
    std::string listPath;  // the list file, whose journal the send keeps; empty: no journal
    quillory::mail::ListStart start = quillory::mail::ListStart::FromTheTop;
    quillory::mail::SmtpServer server;
    quillory::mail::ListSendSettings settings;
};

// The job's progress as the window shows it.
struct SendProgress {
    int position = 0;  // of the recipient being sent, from 1; 0 before the first
    int count = 0;     // recipients this send tries
    int done = 0;      // of those, finished
    QString address;
    bool connected = false;
    qulonglong bytes = 0;                                  // of the message under way
    std::chrono::steady_clock::time_point waitingUntil{};  // while pacing or before a retry
    bool waitingToRetry = false;
};

class SendJob : public QObject,
                private quillory::mail::ListSendOwner,
                private quillory::mail::TransferObserver {
    Q_OBJECT
public:
    SendJob(SendJobOrder order, std::unique_ptr<RecipientMessages> messages, QObject* parent = nullptr);
    // Cancels and waits for the worker's end.
    ~SendJob() override;

    void Start();
    // Ends the transfer under way at once and sends to no further recipient. Any thread.
    void Cancel();
    bool Cancelled() const { return cancel_; }
    SendProgress Progress() const;
    // Once finished: what the send did.
    const quillory::mail::ListSendSummary& Summary() const { return summary_; }
    const RecipientMessages& Messages() const { return *messages_; }

signals:
    // A recipient that was not sent, or whose transfer a cancel cut (kind Cancelled).
    void addressFailed(const AddressResult& result);
    void journalLost(const QString& sentence);
    // The journal could not stay beside the list and is kept at `path`.
    void journalMoved(const QString& path);
    // A recipient whose letter went but has no copy in the Sent folder; `result.error` says why.
    void addressNotCopied(const AddressResult& result);
    // A recipient set aside (no address, a repeated address) or whose outcome is unknown.
    void addressSetAside(const AddressResult& result);
    // The send cannot begin or go on at all (a list that changed, a journal that cannot be read).
    void stopped(const QString& sentence);
    void finished();

private:
    void Run();

    // On the worker thread.
    quillory::mail::OutgoingLetter LetterFor(const quillory::Recipient& recipient) override;
    void Starting(std::size_t position, std::size_t count, std::size_t number,
                  const quillory::Recipient& recipient) override;
    void Waiting(std::chrono::milliseconds duration, bool beforeRetry) override;
    void Finished(const quillory::mail::JournalEntry& entry, const quillory::mail::SendError* error) override;
    void CancelledDuringTransfer(const quillory::Recipient& recipient,
                                 const quillory::mail::SendError& error) override;
    void NotCopied(const quillory::mail::JournalEntry& entry, const quillory::mail::SendError& error) override;
    void JournalLost(const std::string& sentence) override;
    void JournalMoved(const std::string& path) override;
    bool CancelRequested() override { return cancel_; }
    quillory::mail::TransferObserver& Observer() override { return *this; }
    void Connected() override { connected_ = true; }
    void Sent(std::size_t bytes) override { bytes_ = bytes; }
    void CancelAvailable(std::function<void()> cancelNow) override;

    SendJobOrder order_;
    std::unique_ptr<RecipientMessages> messages_;
    QThread* worker_ = nullptr;
    quillory::mail::ListSendSummary summary_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> position_{0}, count_{0}, done_{0};
    std::atomic<bool> connected_{false}, waitingToRetry_{false};
    std::atomic<qulonglong> bytes_{0};
    std::atomic<std::chrono::steady_clock::rep> waitingUntil_{0};
    mutable std::mutex mutex_;  // guards the address and the cancel of the transfer
    QString address_;
    std::function<void()> cancelNow_;
};
