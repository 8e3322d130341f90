// The letter editor window as a person sees and works it: its toolbar, its keys, its
// title and what a failed save on closing does.
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "ui/browser_pane.h"
#include "ui/message_boxes.h"
#include "editor/font_dialog.h"
#include "editor/letter_editor.h"
#include "test_files.h"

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
    void cleanup() { MessageBoxes::SetResponder({}); }

    void toolbarFitsTheWindowAtItsDesignSize() {
        TForm10 editor(dir.path());
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.size(), QSize(544, 454));
        auto* toolbar = editor.findChild<QToolBar*>("ToolBar1");
        QVERIFY(toolbar);
        for (QAction* action : toolbar->actions()) {
            if (action->isSeparator()) continue;
            QWidget* button = toolbar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->text() + " is hidden"));
            QVERIFY2(button->geometry().right() < toolbar->width(),
                     qPrintable(action->text() + " is cut off"));
        }
    }

    void editKeysRefreshThePreviewAndTheTitleNamesTheFile() {
        TForm10 editor(dir.path());
        editor.chooseSaveFile = [] { return QString(); };
        editor.show();
        QString letter = dir.filePath("letters/thanks.txt");
        WriteAll(letter, "<p>Thank you</p>\r\n");
        editor.LoadLetter(letter);
        QCOMPARE(editor.windowTitle(), QString("Simple HTML Editor [thanks.txt]"));

        editor.Memo10->selectAll();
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
        editor.chooseSaveFile = [this] { return dir.filePath("no such folder/letter.txt"); };
        editor.show();
        QTest::keyClicks(editor.Memo10, "words worth keeping");
        QVERIFY(!editor.close());
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.Memo10->toPlainText(), QString("words worth keeping"));
        QCOMPARE(questions.first(), QString("Save: Do you want to save this file?"));
        QVERIFY(questions.size() == 2);  // and the sentence that says why it was not saved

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
