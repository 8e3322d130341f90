// Shared by the window benchmarks: a Quillory main window over a copy of the delivered
// data, a bare QWebEngineView as the reference, and a way to wait until a pane has
// painted what it was given.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/app/program_fixture.h"

struct BenchWindow {
    BenchWindow() {
        CopyTree(QUILLORY_SOURCE_DATA, dir.path());
        QFile::remove(dir.filePath("qlr.ini"));
        MessageBoxes::SetResponder([](const QString&, const QString&) { return QMessageBox::Ok; });
        windows = std::make_unique<ProgramWindows>(dir.path());
        form1 = &windows->Main();
        Find<QTimer>(*form1, "Timer2")->stop();
        form1->resize(1200, 900);
        form1->show();
    }
    QString Template(const QString& name) const { return dir.filePath("templates/" + name); }

    QTemporaryDir dir;
    std::unique_ptr<ProgramWindows> windows;
    TForm1* form1 = nullptr;
};

// Waits for the view's next finished load, then for the renderer's answer to a script
// that asks for an animation frame: the page has been laid out and painted by then. An
// answer that comes after the wait has given up lands in state the callback owns.
inline bool WaitForPaint(QWebEngineView& view, int timeoutMs = kWaitMs) {
    struct Wait {
        bool painted = false;
        QPointer<QEventLoop> loop;
    };
    auto wait = std::make_shared<Wait>();
    QEventLoop loop;
    wait->loop = &loop;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&view, wait](bool) {
        view.page()->runJavaScript("new Promise(r => requestAnimationFrame(() => r(1)))",
                                   QWebEngineScript::ApplicationWorld, [wait](const QVariant&) {
                                       wait->painted = true;
                                       if (wait->loop) wait->loop->quit();
                                   });
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    wait->loop = nullptr;
    QObject::disconnect(connection);
    return wait->painted;
}

inline double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// How long the step takes, in milliseconds.
template <class Step>
double Milliseconds(Step&& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}
