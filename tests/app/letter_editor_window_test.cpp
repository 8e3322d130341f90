// The letter editor window as a person sees and works it: its toolbar, its keys, its
// title and what a failed save on closing does.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QIcon>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "ui/browser_pane.h"
#include "ui/message_boxes.h"
#include "editor/font_dialog.h"
#include "editor/letter_editor.h"
#include "test_files.h"

// init runs before each slot and installs a responder that records every question and always
// answers Yes; dir is one temporary folder shared by every slot of the object.
class LetterEditorWindowTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QStringList questions;

private slots:
    void init() {
        QDir(dir.path()).mkpath("letters");
        questions.clear();
        MessageBoxes::SetResponder([this](const QString& caption, const QString& text) {
            questions << caption + ": " + text;
            return QMessageBox::Yes;
        });
    }
    // Removes the responder so nothing calls into this object's questions after the slot.
    void cleanup() { MessageBoxes::SetResponder({}); }

    // With the desktop's pictures, and on a machine without an icon theme where every
    // command shows its caption: each command's button shows whole at the design size.
    void toolbarFitsTheWindowAtItsDesignSize_data() {
        QTest::addColumn<bool>("withoutIconTheme");
        QTest::newRow("icon theme") << false;
        QTest::newRow("no icon theme") << true;
    }
    void toolbarFitsTheWindowAtItsDesignSize() {
        QFETCH(bool, withoutIconTheme);
        const QString themeName = QIcon::themeName(), fallbackName = QIcon::fallbackThemeName();
        const QStringList searchPaths = QIcon::themeSearchPaths(), fallbackPaths = QIcon::fallbackSearchPaths();
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS"), dataHome = qgetenv("XDG_DATA_HOME");
        QTemporaryDir noIcons;
        // Without an icon theme, both XDG data folders point to an empty temporary folder and Qt's
        // theme names and search paths are cleared, so no command finds a picture. The scope guard
        // restores every value, even when a QVERIFY returns early, so later rows and tests see the
        // desktop theme again.
        if (withoutIconTheme) {
            qputenv("XDG_DATA_DIRS", noIcons.path().toUtf8());
            qputenv("XDG_DATA_HOME", noIcons.path().toUtf8());
            QIcon::setThemeSearchPaths({});
            QIcon::setFallbackSearchPaths({});
            QIcon::setThemeName("");
            QIcon::setFallbackThemeName("");
        }
        auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_DIRS", dataDirs);
            qputenv("XDG_DATA_HOME", dataHome);
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setFallbackSearchPaths(fallbackPaths);
            QIcon::setThemeName(themeName);
            QIcon::setFallbackThemeName(fallbackName);
        });

        TForm10 editor(dir.path());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // At 544 by 454, each button must be visible and end left of its toolbar's right edge, and
        // each toolbar left of the window's.
        QCOMPARE(editor.size(), QSize(544, 454));
        QStringList shown;
        for (auto* toolbar : editor.findChildren<QToolBar*>()) {
            for (QAction* action : toolbar->actions()) {
                if (action->isSeparator()) continue;
                if (withoutIconTheme) QVERIFY2(action->icon().isNull(), qPrintable(action->text() + " has a picture"));
                QWidget* button = toolbar->widgetForAction(action);
                QVERIFY2(button && button->isVisible(), qPrintable(action->text() + " is hidden"));
                QVERIFY2(button->geometry().right() < toolbar->width(), qPrintable(action->text() + " is cut off"));
                QVERIFY2(toolbar->geometry().right() < editor.width(), qPrintable(action->text() + " is cut off"));
                shown << action->objectName();
            }
        }
        // A command missing from every toolbar would pass the loop above, so these names are
        // checked here.
        for (const char* name : {"FileNew10", "FileSaveAs10", "EditCut10", "EditCopy10", "EditPaste1", "MyEditUndo1",
                                 "Bold1", "Italic1", "Underline1", "Font1", "Paragraph1", "Refresh1"})
            QVERIFY2(shown.contains(name), name);
    }

    void editKeysRefreshThePreviewAndTheTitleNamesTheFile() {
        TForm10 editor(dir.path());
        // An empty path acts as a cancelled Save As, so no command below writes a file.
        editor.chooseSaveFile = [] { return QString(); };
        editor.show();
        QString letter = dir.filePath("letters/thanks.txt");
        WriteAll(letter, "<p>Thank you</p>\r\n");
        editor.LoadLetter(letter);
        QCOMPARE(editor.windowTitle(), QString("Simple HTML Editor [thanks.txt]"));

        editor.Memo10->selectAll();
        // Each key, Ctrl+C included, which leaves the text as it was, must raise ShownSequence.
        // After cut and paste, the clipboard holds the letter without its line end.
        for (Qt::Key key : {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z}) {
            quint64 before = editor.CppWebBrowser10->ShownSequence();
            QTest::keyClick(editor.Memo10, key, Qt::ControlModifier);
            QVERIFY2(editor.CppWebBrowser10->ShownSequence() > before,
                     qPrintable(QKeySequence(key).toString()));
        }
        QCOMPARE(QApplication::clipboard()->text(), QString("<p>Thank you</p>"));

        editor.FileNew10Execute();
        QCOMPARE(editor.windowTitle(), QString("Simple HTML Editor"));
    }

    void failedSaveAsOnClosingKeepsTheWindowAndItsText() {
        TForm10 editor(dir.path());
        // The path lies in a folder that does not exist, so the save that follows Yes fails and
        // close is refused; a second question says why.
        editor.chooseSaveFile = [this] { return dir.filePath("no such folder/letter.txt"); };
        editor.show();
        QTest::keyClicks(editor.Memo10, "words worth keeping");
        QVERIFY(!editor.close());
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.Memo10->toPlainText(), QString("words worth keeping"));
        QCOMPARE(questions.first(), QString("Save: Do you want to save this file?"));
        QVERIFY(questions.size() == 2);  // and the sentence that says why it was not saved

        // With a writable path the same close succeeds, and the file holds the text with \r\n
        // added.
        editor.chooseSaveFile = [this] { return dir.filePath("letters/kept.txt"); };
        QVERIFY(editor.close());
        QCOMPARE(ReadAll(dir.filePath("letters/kept.txt")), QByteArray("words worth keeping\r\n"));
    }

    void fontDialogColourRowStandsAboveItsButtons() {
        FontDialog10 dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* colour = dialog.findChild<QComboBox*>("FontColour");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(colour && buttons);
        // The colour box's bottom edge, mapped into dialog coordinates, must not be lower than the
        // top of the button box.
        QVERIFY(colour->mapTo(&dialog, QPoint(0, colour->height())).y() <=
                buttons->mapTo(&dialog, QPoint()).y());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    LetterEditorWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "letter_editor_window_test.moc"
