// One send command: the letter to each address in turn. The message for an address is
// composed on the user-interface thread; its transfer runs on a worker thread and reports
// by signals, so the event loop never waits inside the job. One cancel flag ends the
// transfer under way and the addresses after it.
#pragma once

#include <QObject>
#include <QStringList>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

#include "mail/letter_message.h"
#include "mail/send_error.h"
#include "mail/smtp_server.h"
#include "mail/smtp_transport.h"

class QThread;

// What became of one address.
struct AddressResult {
    enum class Outcome {
        Sent,
        Refused,  // not sent: the address holds a line break or another control character
        Failed,   // the transfer failed; `kind` and `error` say how
    };
    int number = 0;  // 1 for the first address of the send
    QString address;
    Outcome outcome = Outcome::Sent;
    quillory::mail::SendError::Kind kind = quillory::mail::SendError::Kind::Other;
    QString error;
    QString reply;  // the server's refusal as it answered, for kind Refused
};

class SendJob : public QObject, private quillory::mail::TransferObserver {
    Q_OBJECT
public:
    // Makes the message for one address; an exception it throws ends the job.
    using Composer = std::function<quillory::mail::LetterMessage(const QString& address)>;

    SendJob(QStringList addresses, quillory::mail::SmtpServer server, Composer compose,
            QObject* parent = nullptr);
    // Cancels a transfer still running and waits for its end.
    ~SendJob() override;

    // Begins with the first address once the event loop runs again.
    void Start();
    // Ends the transfer under way at once and sends to no further address. Any thread.
    void Cancel();
    bool Cancelled() const { return cancel_; }
    int Count() const { return static_cast<int>(addresses_.size()); }

signals:
    void addressStarted(int number, int count, const QString& address);
    void connected();
    void sent(qulonglong bytes);
    void addressDone(const AddressResult& result);
    // A message could not be composed; the job ends.
    void composingFailed(const QString& error);
    // After the last address, a cancel or a composing failure.
    void finished();

private:
    void Next();
    void TransferEnded();
    void Finish();

    // On the worker thread.
    void Connected() override;
    void Sent(std::size_t bytes) override;
    bool CancelRequested() override { return cancel_; }
    void CancelAvailable(std::function<void()> cancelNow) override;

    QStringList addresses_;
    quillory::mail::SmtpServer server_;
    Composer compose_;
    int index_ = 0;
    bool finished_ = false;
    QThread* worker_ = nullptr;
    std::exception_ptr failure_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::function<void()> cancelNow_;
};
