// Quillory: personal letters from HTML templates.
#include <unistd.h>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include "app/main_window.h"
#include "app/program_folders.h"
#include "app/program_windows.h"
#include "app/quillory_application.h"
#include "app/startup_trace.h"
#include "ui/browser_pane.h"
#include "ui/message_boxes.h"

namespace {

// For runs without a display: once the start-up letter has been painted, the window is
// saved as a picture to the file named by QUILLORY_SCREENSHOT and the program ends.
void SaveScreenshotOnceShown(TForm1& window, const QString& file) {
    auto save = [&window, file] {
        QTimer::singleShot(1500, &window, [&window, file] {
            window.grab().save(file);
            window.close();
        });
    };
    // The empty page the pane starts its renderer with is not the letter; a start without
    // a letter is saved after a while all the same.
    auto* pane = window.findChild<BrowserPane*>("CppWebBrowser1");
    QObject::connect(pane, &QWebEngineView::loadFinished, &window, [pane, save] {
        if (pane->ShownSequence() > 1) save();
    });
    QTimer::singleShot(15000, &window, save);
}

}  // namespace

int main(int argc, char** argv) {
    startup_trace::Mark("main");
    // Chromium's sandbox cannot run as root.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BrowserPane::RegisterScheme();
    QuilloryApplication app(argc, argv);
    startup_trace::Mark("application made");
    // The desktop entry names the program's icon and window class (Quillory).
    QGuiApplication::setDesktopFileName("org.quillory.Quillory");
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quillory-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // An installed program first gives the person their own copies of the delivered files.
    const QStringList copyFailures = ProgramFolders::OfThisProgram().CopyDeliveredFiles();
    startup_trace::Mark("delivered files copied");

    ProgramWindows windows;
    TForm1& form1 = windows.Main();
    startup_trace::Mark("windows built");
    startup_trace::MarkFirstLetterPainted(*form1.findChild<BrowserPane*>("CppWebBrowser1"));
    // The program ends when the main window closes, whichever other windows are open.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&form1, &TForm1::closedForGood, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (QString file = qEnvironmentVariable("QUILLORY_SCREENSHOT"); !file.isEmpty()) {
        SaveScreenshotOnceShown(form1, file);
        // Without a window manager nothing maximizes the window, so it takes the screen itself.
        if (QScreen* screen = form1.screen()) form1.setGeometry(screen->availableGeometry());
    }
    // Once the start-up sequence has loaded the letter, a list send that stopped part way
    // is offered: a send resumed before would have the start-up's template load refused.
    QObject::connect(form1.findChild<QTimer*>("Timer2"), &QTimer::timeout, &form1, [&form1] {
        QTimer::singleShot(200, &form1, [&form1] { form1.OfferUnfinishedSends(); });
    });
    form1.showMaximized();
    QTimer::singleShot(0, &form1, [&form1, copyFailures] {
        startup_trace::Mark("window shown");
        // The pane's renderer starts while the window waits for its start-up sequence, so
        // the first letter does not wait for it.
        form1.findChild<BrowserPane*>("CppWebBrowser1")->ShowInBrowser({}, quillory::Charset::Utf8);
        form1.activateWindow();
        if (!copyFailures.isEmpty()) MessageBoxes::ShowMessage(&form1, copyFailures.join('\n'));
    });
    return app.exec();
}
