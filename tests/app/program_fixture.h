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

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "app/diagnostics_window.h"
#include "app/email_page.h"
#include "app/information_page.h"
#include "app/letter_printing.h"
#include "app/main_window.h"
#include "app/preferences_page.h"
#include "app/program_windows.h"
#include "app/progress_dialog.h"
#include "app/templates_page.h"
#include "copy_tree.h"
#include "page_script.h"
#include "test_files.h"
#include "ui/browser_pane.h"
#include "ui/file_chooser.h"
#include "ui/message_boxes.h"
#include "wait_limit.h"

// The main window's controls, found as a person finds them: by what they are and their name.
template <class Control>
Control* Find(QWidget& window, const QString& name = {}) {
    auto* control = window.findChild<Control*>(name);
    if (!control) qFatal("no control %s", qPrintable(name));
    return control;
}
inline TemplatesPage* Templates(QWidget& window) {
    return Find<TemplatesPage>(window);
}
inline EmailPage* Email(QWidget& window) {
    return Find<EmailPage>(window);
}
inline PreferencesPage* Preferences(QWidget& window) {
    return Find<PreferencesPage>(window);
}
inline QTabWidget* Pages(QWidget& window) {
    return Find<QTabWidget>(window, "Pc");
}
inline BrowserPane* Pane(QWidget& window) {
    return Find<BrowserPane>(window, "CppWebBrowser1");
}
inline QToolButton* Button(QWidget& window, const QString& name) {
    return Find<QToolButton>(window, name);
}
inline QLabel* StatusPanel(QWidget& window, int panel) {
    return Find<QLabel>(window, QString("StatusPanel%1").arg(panel));
}
inline QComboBox* TranslationSites(QWidget& window) {
    return Find<QComboBox>(window, "XLCBox");
}
inline LetterPrinting* Printing(QWidget& window) {
    return Find<LetterPrinting>(window);
}

// The entry box with this tag (1101..1303), and its label.
inline QLineEdit* Box(QWidget& window, int tag) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>())
        if (edit->property("tag").toInt() == tag) return edit;
    qFatal("no entry box %d", tag);
}
inline QLabel* Label(QWidget& window, int tag) {
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy() == Box(window, tag)) return label;
    qFatal("no label of entry box %d", tag);
}

// The template chosen in the file chooser, loaded with the Load button.
inline void LoadWithButton(QWidget& window, const QString& path) {
    Templates(window)->LMDFileOpenEdit1->ShowPath(path);
    Templates(window)->LoadTemplateBtn->click();
}

// Double-clicks a row of the template catalogue, as a person does to load it.
inline void DoubleClickCatalogueRow(QWidget& window, int row) {
    Pages(window)->setCurrentWidget(Templates(window));
    QTreeWidget* list = Templates(window)->LMDListBox1;
    QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks Send and waits until the send has ended (the button is enabled again).
inline bool SendAndWait(QWidget& window) {
    QPushButton* send = Email(window)->SendMailBtn;
    send->click();
    QDeadlineTimer deadline(kWaitMs);
    while (!send->isEnabled() && !deadline.hasExpired()) QTest::qWait(20);
    return send->isEnabled();
}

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
                if (caption == "Check before sending") {
                    checks.push_back({caption, text, detail});
                    return checkAnswer;
                }
                messages.push_back({caption, text, detail});
                return answer;
            });
        windows = std::make_unique<ProgramWindows>(dir.path());
        form1 = &windows->Main();
        form3 = &windows->Diagnostics();
        progress = &windows->Progress();
        Find<QTimer>(*form1, "Timer2")->stop();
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
            QString newest = QString("?v=%1 complete").arg(Pane(*form1)->ShownSequence());
            if (Evaluate("location.href + ' ' + document.readyState").toString().endsWith(newest))
                return true;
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
    QVariant Evaluate(const QString& script) { return EvaluateInPage(Pane(*form1)->page(), script); }

    QTemporaryDir dir;
    std::vector<ShownMessage> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // The check before a list send is kept apart and answered "Send anyway" unless a test
    // answers otherwise.
    std::vector<ShownMessage> checks;
    QMessageBox::StandardButton checkAnswer = QMessageBox::Yes;
    std::unique_ptr<ProgramWindows> windows;
    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TLoadDlg* progress = nullptr;
};

// A later run of the program over the same folder, started as at a real start.
struct LaterRun {
    explicit LaterRun(const QString& folder) : windows(folder), form(windows.Main()) {
        Find<QTimer>(form, "Timer2")->stop();
        form.show();
        form.Timer2Timer();
    }
    explicit LaterRun(const ProgramFixture& program) : LaterRun(program.dir.path()) {}
    ProgramWindows windows;
    TForm1& form;
};
