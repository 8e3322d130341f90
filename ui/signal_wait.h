// Waiting for one signal while the event loop runs: the pane loading a letter, printing
// or writing a PDF file ends with a signal, and the caller goes on once it came.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <optional>
#include <tuple>
#include <type_traits>

// Runs `start`, then waits until `sender` emits `signal` or `limitMs` milliseconds have
// passed. The signal's arguments when it came; nothing when the wait gave up.
template <class Sender, class Owner, class... Args, class Start>
std::optional<std::tuple<std::decay_t<Args>...>> WaitForSignal(Sender* sender, void (Owner::*signal)(Args...),
                                                               Start&& start, int limitMs) {
    QEventLoop loop;
    std::optional<std::tuple<std::decay_t<Args>...>> arrived;
    auto connection = QObject::connect(sender, signal, &loop, [&](Args... args) {
        arrived.emplace(args...);
        loop.quit();
    });
    start();
    if (!arrived) {
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QObject::disconnect(connection);
    return arrived;
}
