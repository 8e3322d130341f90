/*
 * Run starts the transfer on a new QThread and runs a local event loop until that thread finishes,
 * so queued signals and repaints still reach the user-interface thread. mutex_ guards the cancel
 * callback, which both threads touch.
 */
#include "app/transfer_thread.h"

#include <QEventLoop>
#include <QThread>

void TransferThread::Run(const std::function<void(quillory::mail::TransferObserver&)>& transfer) {
    std::exception_ptr failure;
    QEventLoop loop;
    QThread* worker = QThread::create([&] {
        try {
            transfer(*this);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // wait() makes sure the thread has stopped completely before it is deleted.
    worker->wait();
    delete worker;
    // An exception thrown on the worker is rethrown on the caller's thread.
    if (failure) std::rethrow_exception(failure);
}

void TransferThread::Connected() { emit connected(); }

void TransferThread::Sent(std::size_t bytes) { emit sent(static_cast<qulonglong>(bytes)); }

void TransferThread::CancelAvailable(std::function<void()> cancelNow) {
    std::lock_guard lock(mutex_);
    cancelNow_ = std::move(cancelNow);
    if (cancel_) cancelNow_();  // a Cancel that came before the connection
}

void TransferThread::RequestCancel() {
    std::lock_guard lock(mutex_);
    cancel_ = true;
    if (cancelNow_) cancelNow_();
}
