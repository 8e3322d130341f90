// Quillory: personal letters from HTML templates.
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <unistd.h>

#include "app/browser_pane.h"
#include "app/diagnostics_window.h"
#include "app/main_window.h"
#include "app/progress_dialog.h"
#include "app/quillory_application.h"

namespace {

// For runs without a display: once the start-up letter has been painted, the window is
// saved as a picture to the file named by QUILLORY_SCREENSHOT and the program ends.
void SaveScreenshotOnceShown(TForm1& window, const QString& file) {
    QObject::connect(window.CppWebBrowser1, &QWebEngineView::loadFinished, &window, [&window, file] {
        QTimer::singleShot(1500, &window, [&window, file] {
            window.grab().save(file);
            window.close();
        });
    });
}

} // namespace

int main(int argc, char** argv) {
    // Chromium's sandbox cannot run as root.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BrowserPane::RegisterScheme();
    QuilloryApplication app(argc, argv);

    TForm1 form1;
    TForm3 form3;
    TLoadDlg loadDlg(&form1);
    form1.AttachWindows(&form3, &loadDlg, nullptr, nullptr);
    if (QString file = qEnvironmentVariable("QUILLORY_SCREENSHOT"); !file.isEmpty())
        SaveScreenshotOnceShown(form1, file);
    // Without a window manager nothing maximizes the window, so it takes the screen itself.
    if (QScreen* screen = form1.screen()) form1.setGeometry(screen->availableGeometry());
    form1.showMaximized();
    QTimer::singleShot(0, &form1, [&form1] { form1.activateWindow(); });
    return app.exec();
}
