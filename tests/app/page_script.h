// Runs a script in a page and waits for its answer. Used by the window tests and the
// window benchmarks to look at what the pane shows.
//
// The script runs in the application's isolated world: it sees the page's document but
// none of the page's own scripts, and it runs even where the page has JavaScript off.
// The answer may come after the wait has given up (a busy machine); it then lands in
// state that the callback owns, never in the caller's stack frame.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <optional>

#include "wait_limit.h"

// The script's value, or nothing when no answer came within the limit.
inline std::optional<QVariant> RunPageScript(QWebEnginePage* page, const QString& script,
                                             int timeoutMs = kWaitMs) {
    struct Answer {
        QVariant value;
        bool arrived = false;
        QPointer<QEventLoop> waiting;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    answer->waiting = &loop;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->value = value;
        answer->arrived = true;
        if (answer->waiting) answer->waiting->quit();
    });
    if (!answer->arrived) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    answer->waiting = nullptr;
    if (!answer->arrived) return std::nullopt;
    return answer->value;
}

// As RunPageScript, with an invalid QVariant when no answer came.
inline QVariant EvaluateInPage(QWebEnginePage* page, const QString& script, int timeoutMs = kWaitMs) {
    return RunPageScript(page, script, timeoutMs).value_or(QVariant());
}
