/*
 * Runs the list sender on a worker thread, with the job as both owner and observer. The callbacks
 * run on that thread and store progress in atomics, and the address under the mutex, for Progress
 * to read from the window's thread. Recipients that did not go well become signals. Cancel and
 * CancelAvailable share the mutex, so a cancel reaches the connection whichever of the two comes
 * first.
 */
#include "app/send_job.h"

#include <QThread>

#include "mail/mail_address.h"

using quillory::mail::SendError;
using Clock = std::chrono::steady_clock;

SendJob::SendJob(SendJobOrder order, std::unique_ptr<RecipientMessages> messages, QObject* parent)
    : QObject(parent), order_(std::move(order)), messages_(std::move(messages)) {
    // AddressResult travels in signals emitted on the worker thread to receivers on another
    // thread, and those queued signals need the type registered.
    qRegisterMetaType<AddressResult>();
}

SendJob::~SendJob() {
    // The cancel comes before the wait, so the wait is not for the rest of the list; the thread
    // has no parent and is deleted here.
    Cancel();
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void SendJob::Start() {
    worker_ = QThread::create([this] { Run(); });
    // Queued, so the job's finished signal is emitted on this object's thread after the worker's
    // own finished signal.
    connect(worker_, &QThread::finished, this, &SendJob::finished, Qt::QueuedConnection);
    worker_->start();
}

void SendJob::Cancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    // The mutex makes this and CancelAvailable take turns: whichever runs second finds both the
    // flag and the function, and calls it.
    if (cancelNow_) cancelNow_();
}

SendProgress SendJob::Progress() const {
    SendProgress progress;
    progress.position = position_;
    progress.count = count_;
    progress.done = done_;
    progress.connected = connected_;
    progress.bytes = bytes_;
    // The deadline is stored as a tick count; the 0 that Starting stores turns back into the
    // clock's epoch, a time long past, so no wait shows.
    progress.waitingUntil = Clock::time_point(Clock::duration(waitingUntil_.load()));
    progress.waitingToRetry = waitingToRetry_;
    std::lock_guard lock(mutex_);
    progress.address = address_;
    return progress;
}

void SendJob::Run() {
    try {
        // summary_ is written only here, on the worker; if the sender throws, it keeps its default
        // and the stopped signal carries the message instead.
        summary_ = quillory::mail::SendList(*order_.recipients, order_.listPath, order_.start,
                                            order_.server, order_.settings, *this);
    } catch (const std::exception& error) {
        emit stopped(QString::fromUtf8(error.what()));
    }
}

quillory::mail::OutgoingLetter SendJob::LetterFor(const quillory::Recipient& recipient) {
    return messages_->Write(recipient);
}

void SendJob::Starting(std::size_t position, std::size_t count, std::size_t,
                       const quillory::Recipient& recipient) {
    {
        std::lock_guard lock(mutex_);
        address_ = QString::fromStdString(recipient.address);
    }
    // Each recipient starts unconnected, with no bytes sent and no wait.
    connected_ = false;
    bytes_ = 0;
    waitingUntil_ = 0;
    count_ = static_cast<int>(count);
    position_ = static_cast<int>(position);
}

void SendJob::Waiting(std::chrono::milliseconds duration, bool beforeRetry) {
    waitingToRetry_ = beforeRetry;
    waitingUntil_ = (Clock::now() + duration).time_since_epoch().count();
}

void SendJob::Finished(const quillory::mail::JournalEntry& entry, const SendError* error) {
    using quillory::mail::SendOutcome;
    // Skipped recipients were never tried, so they do not count as done; every other outcome does,
    // and only Sent ends here without a signal.
    if (entry.outcome != SendOutcome::Skipped) ++done_;
    if (entry.outcome == SendOutcome::Sent) return;
    if (entry.outcome == SendOutcome::Skipped || entry.outcome == SendOutcome::Unknown) {
        emit addressSetAside({static_cast<int>(entry.line), QString::fromStdString(entry.address),
                              entry.outcome == SendOutcome::Skipped ? AddressResult::Outcome::Skipped
                                                                    : AddressResult::Outcome::Unknown,
                              error ? error->kind() : SendError::Kind::Other, QString::fromStdString(entry.detail),
                              {}});
        return;
    }
    AddressResult result{static_cast<int>(entry.line),         QString::fromStdString(entry.address),
                         AddressResult::Outcome::Failed,       SendError::Kind::Other,
                         QString::fromStdString(entry.detail), {}};
    // An address with a control character is reported as Refused with kind Address, ahead of any
    // error the sender passed.
    if (quillory::mail::HasControlCharacter(entry.address)) {
        result.outcome = AddressResult::Outcome::Refused;
        result.kind = SendError::Kind::Address;
    } else if (error) {
        result.kind = error->kind();
        result.error = QString::fromUtf8(error->what());
        result.reply = QString::fromStdString(error->reply());
    }
    qWarning("Sending to %s failed: %s", qPrintable(result.address), qPrintable(result.error));
    emit addressFailed(result);
}

void SendJob::CancelledDuringTransfer(const quillory::Recipient& recipient, const SendError& error) {
    // The number is the position stored by the last Starting, not a list line.
    emit addressFailed({position_,
                        QString::fromStdString(recipient.address),
                        AddressResult::Outcome::Failed,
                        error.kind(),
                        QString::fromUtf8(error.what()),
                        {}});
}

void SendJob::NotCopied(const quillory::mail::JournalEntry& entry, const SendError& error) {
    // The outcome is Sent because the letter itself went; only its copy to the Sent folder failed.
    emit addressNotCopied({static_cast<int>(entry.line), QString::fromStdString(entry.address),
                           AddressResult::Outcome::Sent, error.kind(), QString::fromUtf8(error.what()),
                           QString::fromStdString(error.reply())});
}

void SendJob::JournalLost(const std::string& sentence) {
    emit journalLost(QString::fromStdString(sentence));
}

void SendJob::JournalMoved(const std::string& path) {
    emit journalMoved(QString::fromStdString(path));
}

void SendJob::CancelAvailable(std::function<void()> cancelNow) {
    std::lock_guard lock(mutex_);
    cancelNow_ = std::move(cancelNow);
    if (cancel_) cancelNow_();  // a Cancel that came before the connection
}
