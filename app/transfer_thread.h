// Runs one SMTP transfer on a worker thread while the user interface goes on: the
// progress dialog repaints, the clock ticks and Cancel is seen within a second. The
// caller waits in a local event loop, so the send reads as one step.
#pragma once

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

#include "mail/smtp_transport.h"

class TransferThread : public QObject, public quillory::mail::TransferObserver {
    Q_OBJECT
public:
    // Runs `transfer` (which gets this object as its observer) and returns once it ended;
    // rethrows what it threw.
    void Run(const std::function<void(quillory::mail::TransferObserver&)>& transfer);
    // Ends the transfer at once: its connection is cut, whatever it waits for.
    void RequestCancel();

    // Called on the worker thread.
    void Connected() override;
    void Sent(std::size_t bytes) override;
    bool CancelRequested() override { return cancel_; }
    void CancelAvailable(std::function<void()> cancelNow) override;

signals:
    // Delivered on the user-interface thread.
    void connected();
    void sent(qulonglong bytes);

private:
    std::atomic<bool> cancel_ {false};
    std::mutex mutex_;
    std::function<void()> cancelNow_;
};
