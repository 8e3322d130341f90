// Shared by the window benchmarks: a Quillory main window over a copy of the delivered
// data, a bare QWebEngineView as the reference, and a way to wait until a pane has
// painted what it was given.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/browser_pane.h"
#include "app/diagnostics_window.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/progress_dialog.h"
#include "tests/app/copy_tree.h"

struct BenchWindow {
    BenchWindow() {
        CopyTree(QUILLORY_SOURCE_DATA, dir.path());
        QFile::remove(dir.filePath("qlr.ini"));
        MessageBoxes::SetResponder([](const QString&, const QString&) { return QMessageBox::Ok; });
        form1 = std::make_unique<TForm1>(dir.path());
        progress = std::make_unique<TLoadDlg>();
        form1->AttachWindows(&form3, progress.get(), nullptr, nullptr);
        form1->Timer2->stop();
        form1->resize(1200, 900);
        form1->show();
    }
    QString Template(const QString& name) const { return dir.filePath("templates/" + name); }

    QTemporaryDir dir;
    TForm3 form3;
    std::unique_ptr<TLoadDlg> progress;
    std::unique_ptr<TForm1> form1;
};

// Waits for the view's next finished load, then for one animation frame: the page has
// been laid out and painted by then.
inline bool WaitForPaint(QWebEngineView& view, int timeoutMs = 30000) {
    QEventLoop loop;
    bool painted = false;
    auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool) {
        view.page()->runJavaScript("new Promise(r => requestAnimationFrame(() => r(1)))", [&](const QVariant&) {
            painted = true;
            loop.quit();
        });
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return painted;
}

inline double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}
