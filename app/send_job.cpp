#include "app/send_job.h"

#include <QThread>
#include <ctime>

#include "mail/mail_address.h"
#include "mail/message_writer.h"

using quillory::mail::SendError;

SendJob::SendJob(QStringList addresses, quillory::mail::SmtpServer server, Composer compose, QObject* parent)
    : QObject(parent),
      addresses_(std::move(addresses)),
      server_(std::move(server)),
      compose_(std::move(compose)) {}

SendJob::~SendJob() {
    Cancel();
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void SendJob::Start() {
    QMetaObject::invokeMethod(this, &SendJob::Next, Qt::QueuedConnection);
}

void SendJob::Cancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    if (cancelNow_) cancelNow_();
}

void SendJob::Next() {
    if (cancel_ || index_ >= Count()) return Finish();
    const int number = index_ + 1;
    const QString address = addresses_[index_];
    emit addressStarted(number, Count(), address);
    if (quillory::mail::HasControlCharacter(address.toStdString())) {
        emit addressDone(
            {number, address, AddressResult::Outcome::Refused, SendError::Kind::Address, {}, {}});
        ++index_;
        QMetaObject::invokeMethod(this, &SendJob::Next, Qt::QueuedConnection);
        return;
    }
    quillory::mail::LetterMessage message;
    try {
        message = compose_(address);
    } catch (const std::exception& error) {
        emit composingFailed(QString::fromUtf8(error.what()));
        return Finish();
    }
    failure_ = nullptr;
    worker_ = QThread::create([this, message = std::move(message)] {
        try {
            std::string bytes = quillory::mail::WriteMessage(message, std::time(nullptr));
            quillory::mail::TransmitMessage(server_, quillory::mail::EnvelopeAddress(message.from),
                                            quillory::mail::EnvelopeAddress(message.to), bytes, *this);
        } catch (...) {
            failure_ = std::current_exception();
        }
    });
    connect(worker_, &QThread::finished, this, &SendJob::TransferEnded, Qt::QueuedConnection);
    worker_->start();
}

void SendJob::TransferEnded() {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    {
        std::lock_guard lock(mutex_);
        cancelNow_ = nullptr;
    }
    AddressResult result{
        index_ + 1, addresses_[index_], AddressResult::Outcome::Sent, SendError::Kind::Other, {}, {}};
    try {
        if (failure_) std::rethrow_exception(failure_);
    } catch (const SendError& error) {
        result.outcome = AddressResult::Outcome::Failed;
        result.kind = error.kind();
        result.error = QString::fromUtf8(error.what());
        result.reply = QString::fromUtf8(error.reply());
        if (error.kind() == SendError::Kind::Cancelled) cancel_ = true;
    } catch (const std::exception& error) {
        result.outcome = AddressResult::Outcome::Failed;
        result.error = QString::fromUtf8(error.what());
    }
    if (result.outcome == AddressResult::Outcome::Failed)
        qWarning("Sending to %s failed: %s", qPrintable(result.address), qPrintable(result.error));
    ++index_;
    emit addressDone(result);
    Next();
}

void SendJob::Finish() {
    if (std::exchange(finished_, true)) return;
    emit finished();
}

void SendJob::Connected() {
    emit connected();
}

void SendJob::Sent(std::size_t bytes) {
    emit sent(static_cast<qulonglong>(bytes));
}

void SendJob::CancelAvailable(std::function<void()> cancelNow) {
    std::lock_guard lock(mutex_);
    cancelNow_ = std::move(cancelNow);
    if (cancel_) cancelNow_();  // a Cancel that came before the connection
}
