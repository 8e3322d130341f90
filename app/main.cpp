// Quillory: personal letters from HTML templates.
#include <unistd.h>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>

#include <QFileInfo>
#include <QPushButton>

#include "app/browser_pane.h"
#include "app/diagnostics_window.h"
#include "app/email_page.h"
#include "app/file_chooser.h"
#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/program_folders.h"
#include "app/progress_dialog.h"
#include "app/quillory_application.h"
#include "editor/letter_editor.h"
#include "mail/recipient_list_editor.h"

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

// The "Edit" button of the third page opens the letter editor on the chosen letter.
void ConnectLetterEditor(TForm1& form1, TForm10& form10) {
    form10.SetLetterChooser([&form1] { return form1.EntryPages[2]->LetterOpenEd->FileName(); });
    form10.SetMainRefreshAction(form1.RefreshA1);
    form1.AllowQuit = [&form10] { return form10.AllowQuit(); };
    QObject::connect(form1.EntryPages[2]->BitBtn1, &QPushButton::clicked, &form10, [&form1, &form10] {
        QString letter = form1.EntryPages[2]->LetterOpenEd->FileName();
        if (!letter.isEmpty() && QFileInfo(letter).isFile()) {
            try {
                form10.LoadLetter(letter);
            } catch (const std::exception& error) {
                MessageBoxes::ShowMessage(&form1, QString::fromUtf8(error.what()));
                return;
            }
        }
        form10.show();
        form10.raise();
        form10.activateWindow();
    });
}

// The "Edit" button of the Email page opens the recipient list editor on the chosen list.
void ConnectRecipientListEditor(TForm1& form1, TForm4& form4) {
    form4.SetRecipientListPath([&form1] { return form1.EmailTab->RecipListEd->FileName(); });
    QObject::connect(form1.EmailTab->RecipEdBtn, &QPushButton::clicked, &form4, [&form4] {
        form4.show();
        form4.raise();
        form4.activateWindow();
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Chromium's sandbox cannot run as root.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BrowserPane::RegisterScheme();
    QuilloryApplication app(argc, argv);
    // The desktop entry names the program's icon and window class (Quillory).
    QGuiApplication::setDesktopFileName("org.quillory.Quillory");
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/icons/quillory-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // An installed program first gives the person their own copies of the delivered files.
    const QStringList copyFailures = ProgramFolders::OfThisProgram().CopyDeliveredFiles();

    // The five windows, created once and kept for the whole run.
    TForm1 form1;
    TForm3 form3;
    TForm4 form4(form1.ProgramDir);
    TLoadDlg loadDlg(&form1);
    TForm10 form10(form1.ProgramDir);
    form10.SetHelpFolder(form1.DeliveredDir + "/help");
    form1.AttachWindows(&form3, &loadDlg, &form4, &form10);
    ConnectLetterEditor(form1, form10);
    ConnectRecipientListEditor(form1, form4);
    // The program ends when the main window closes, whichever other windows are open.
    app.setQuitOnLastWindowClosed(false);
    QObject::connect(&form1, &TForm1::closedForGood, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (QString file = qEnvironmentVariable("QUILLORY_SCREENSHOT"); !file.isEmpty()) {
        SaveScreenshotOnceShown(form1, file);
        // Without a window manager nothing maximizes the window, so it takes the screen itself.
        if (QScreen* screen = form1.screen()) form1.setGeometry(screen->availableGeometry());
    }
    form1.showMaximized();
    QTimer::singleShot(0, &form1, [&form1, copyFailures] {
        form1.activateWindow();
        if (!copyFailures.isEmpty()) MessageBoxes::ShowMessage(&form1, copyFailures.join('\n'));
    });
    return app.exec();
}
