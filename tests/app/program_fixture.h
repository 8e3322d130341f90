// A Quillory main window over a fresh program folder holding the delivered data, with
// its message boxes answered by the test and recorded.
#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ui/browser_pane.h"
#include "app/diagnostics_window.h"
#include "app/main_window.h"
#include "ui/message_boxes.h"
#include "app/program_windows.h"
#include "app/progress_dialog.h"
#include "copy_tree.h"
#include "page_script.h"

struct ShownMessage {
    QString caption;
    QString text;
    QString detail;
};

class ProgramFixture {
public:
    explicit ProgramFixture(bool withSettings = false) {
        CopyTree(QUILLORY_SOURCE_DATA, dir.path());
        if (!withSettings) QFile::remove(dir.filePath("qlr.ini"));
        MessageBoxes::SetDetailResponder(
            [this](const QString& caption, const QString& text, const QString& detail) {
                messages.push_back({caption, text, detail});
                return answer;
            });
        windows = std::make_unique<ProgramWindows>(dir.path());
        form1 = &windows->Main();
        form3 = &windows->Diagnostics();
        progress = &windows->Progress();
        form1->Timer2->stop();
        form1->resize(1000, 800);
        form1->show();
        form1->activateWindow();
        if (!QTest::qWaitForWindowActive(form1)) qWarning("the main window did not become active");
    }
    ~ProgramFixture() {
        windows.reset();
        MessageBoxes::SetResponder({});
    }

    QString Template(const QString& name) const { return dir.filePath("templates/" + name); }

    // Waits until the pane has loaded the newest content handed to it; false when it did
    // not within the failure limit.
    bool WaitForNewest() {
        QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired()) {
            QString newest = QString("?v=%1 complete").arg(form1->CppWebBrowser1->ShownSequence());
            if (Evaluate("location.href + ' ' + document.readyState").toString().endsWith(newest)) return true;
            QTest::qWait(50);
        }
        return false;
    }

    // The text the pane shows once its newest content has loaded.
    QString PaneText() {
        WaitForNewest();
        return Evaluate("document.body ? document.body.innerText : ''").toString();
    }

    // Runs a script in the pane's isolated world; an invalid value when no answer came.
    QVariant Evaluate(const QString& script) { return EvaluateInPage(form1->CppWebBrowser1->page(), script); }

    QTemporaryDir dir;
    std::vector<ShownMessage> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::unique_ptr<ProgramWindows> windows;
    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TLoadDlg* progress = nullptr;
};

// A later run of the program over the same folder, started as at a real start.
struct LaterRun {
    explicit LaterRun(const QString& folder) : windows(folder), form(windows.Main()) {
        form.Timer2->stop();
        form.show();
        form.Timer2Timer();
    }
    explicit LaterRun(const ProgramFixture& program) : LaterRun(program.dir.path()) {}
    ProgramWindows windows;
    TForm1& form;
};
