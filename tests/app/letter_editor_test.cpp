/*
 * Tests the letter editor TForm10 through its Memo10 source box, its actions and its load and save
 * methods, with no real dialogs. The Editor fixture sends every message box to a responder that
 * records the caption and text and returns a preset answer, and replaces the save-file chooser
 * with a preset path. Tests type with QTest key clicks and run commands by triggering actions,
 * then compare the shown text, the caret, the saved bytes and the questions asked. LetterSourceBox
 * is also tested on its own for how it shortens long data: addresses on screen while Letter()
 * gives them back whole.
 */
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ui/browser_pane.h"
#include "wait_limit.h"
#include "ui/message_boxes.h"
#include "editor/letter_editor.h"

namespace {

// Returns "<missing>" rather than empty bytes when the file cannot be opened, so a saved empty
// letter is not mistaken for a file that was never written.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY in a void helper only leaves this helper when it fails, so the calling test goes on and
// fails on its own later checks.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// dir is declared before form, so the temporary folder exists when form is built from its path;
// the letters folder is made afterwards in the constructor body.
struct Editor {
    Editor() {
        QDir(dir.path()).mkpath("letters");
        // Each question is recorded as "caption: text" so tests can compare the exact wording, and
        // the answer is read from answer at the moment of asking, so tests can change it between
        // steps.
        MessageBoxes::SetResponder([this](const QString& caption, const QString& text) {
            questions << caption + ": " + text;
            return answer;
        });
        // An empty saveAs acts as a cancelled Save As dialog.
        form.chooseSaveFile = [this] { return saveAs; };
        form.show();
    }
    // Clears the responder so a later test does not call into a destroyed Editor through the
    // captured this.
    ~Editor() { MessageBoxes::SetResponder({}); }
    QString Text() const { return form.Memo10->toPlainText(); }
    int Caret() const { return form.Memo10->textCursor().position(); }
    void Type(const QString& text) { QTest::keyClicks(form.Memo10, text); }

    QTemporaryDir dir;
    TForm10 form {dir.path()};
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString saveAs;
};

} // namespace

class LetterEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Bold on an empty selection inserts an empty pair of tags and puts the caret between them:
    // "<b>" is 3 characters, so the caret is at 3 and the typed x lands inside. With a selection,
    // Paragraph wraps all of it, line end included, and leaves the caret after the closing tag.
    void wrappingFollowsTheCaretRules() {
        Editor editor;
        editor.form.Bold1->trigger();
        QCOMPARE(editor.Text(), QString("<b></b>"));
        QCOMPARE(editor.Caret(), 3);
        editor.Type("x");
        QCOMPARE(editor.Text(), QString("<b>x</b>"));

        editor.form.Memo10->setPlainText("one\ntwo");
        editor.form.Memo10->selectAll();
        editor.form.Paragraph1->trigger();
        QCOMPARE(editor.Text(), QString("<p>one\ntwo</p>"));
        QCOMPARE(editor.Caret(), editor.Text().size());
    }

    // The choice here (Georgia, 12, colour 255,0,0, three flags true) is written as face, size="3"
    // and color="red", with b, i and u nested inside font in that order. An empty optional is a
    // cancelled dialog and leaves the text as it was.
    void fontTagWithStylesAndColour() {
        Editor editor;
        editor.form.Memo10->setPlainText("Hi");
        editor.form.Memo10->selectAll();
        editor.form.chooseFont = [] {
            return std::optional<quillory::FontChoice>({"Georgia", 12, 255, 0, 0, true, true, true});
        };
        editor.form.Font1->trigger();
        QCOMPARE(editor.Text(), QString("<font face=\"Georgia\" size=\"3\" color=\"red\" ><b><i><u>Hi</u></i></b></font>"));

        editor.form.chooseFont = [] { return std::optional<quillory::FontChoice>(); };
        editor.form.Font1->trigger();
        QVERIFY(editor.Text().endsWith("</font>"));
    }

    // Ctrl+Return inserts "<br />" followed by a real line end, and Ctrl+Space inserts "&nbsp;"
    // followed by a plain space, which gives "a<br />\nb&nbsp; c".
    void controlKeysInsertBreaksAndHardSpaces() {
        Editor editor;
        editor.Type("a");
        QTest::keyClick(editor.form.Memo10, Qt::Key_Return, Qt::ControlModifier);
        editor.Type("b");
        QTest::keyClick(editor.form.Memo10, Qt::Key_Space, Qt::ControlModifier);
        editor.Type("c");
        QCOMPARE(editor.Text(), QString("a<br />\nb&nbsp; c"));
    }

    // After Italic inserts its tags, Undo changes nothing: the command is not recorded, and the
    // typing before it is no longer undone either.
    void typingCanBeUndoneButCommandsAreNotRecorded() {
        Editor editor;
        editor.Type("ab");
        editor.form.EditUndo1->trigger();
        QCOMPARE(editor.Text(), QString());
        editor.Type("cd");
        editor.form.Italic1->trigger();
        editor.form.EditUndo1->trigger();
        QCOMPARE(editor.Text(), QString("cd<i></i>"));
    }

    // The lone byte 0xE9 is read as é and a lone \r becomes a line end; saving writes 0xE9 back as
    // the single byte it was and ends every line, the last included, with \r\n.
    void lettersKeepTheirBytesThroughLoadAndSave() {
        Editor editor;
        QString path = editor.dir.filePath("letters/old.txt");
        WriteAll(path, "caf\xE9 line\nsecond\rthird");
        editor.form.LoadLetter(path);
        QCOMPARE(editor.Text(), QString::fromUtf8("café line\nsecond\nthird"));
        editor.form.SaveLetter(path);
        QCOMPARE(ReadAll(path), QByteArray("caf\xE9 line\r\nsecond\r\nthird\r\n"));

        // Everything after a NUL byte is dropped on load.
        WriteAll(path, QByteArray("shown\0hidden", 12));
        editor.form.LoadLetter(path);
        QCOMPARE(editor.Text(), QString("shown"));

        // An empty letter saves as zero bytes with no line end, and loading a file that does not
        // exist throws a std::exception.
        editor.form.Memo10->clear();
        editor.form.SaveLetter(path);
        QCOMPARE(ReadAll(path), QByteArray());
        QVERIFY_THROWS_EXCEPTION(std::exception, editor.form.LoadLetter(editor.dir.filePath("none.txt")));
    }

    // Closing with changed text asks to save and writes into CurrentFile without asking for a
    // name; the hidden window keeps its text.
    void closingAsksAndSavesIntoTheCurrentFile() {
        Editor editor;
        QString path = editor.dir.filePath("letters/mine.txt");
        WriteAll(path, "old\r\n");
        editor.form.LoadLetter(path);
        editor.form.Memo10->setPlainText("new text");
        QVERIFY(editor.form.close());
        QCOMPARE(editor.questions.last(), QString("Save: Do you want to save this file?"));
        QCOMPARE(ReadAll(path), QByteArray("new text\r\n"));
        QVERIFY(!editor.form.isVisible());
        QCOMPARE(editor.Text(), QString("new text"));

        // A file that cannot be written: the message, and the window stays open.
        editor.form.show();
        // With a folder in place of the current file and saveAs inside a folder that does not
        // exist, both saves fail, so close returns false, the window stays shown and the last
        // question is the error text.
        editor.form.CurrentFile = editor.dir.filePath("letters/mine.txt");
        QFile::remove(path);
        QDir().mkpath(path);  // a folder where the file was
        editor.saveAs = editor.dir.filePath("no/such/folder/x.txt");
        QVERIFY(!editor.form.close());
        QVERIFY(editor.form.isVisible());
        QVERIFY(editor.questions.last().contains("Cannot create file"));
    }

    // With no text nothing is asked. With text, Yes followed by a cancelled Save As still clears
    // the text and forgets the current file.
    void newAsksOnlyWhenThereIsText() {
        Editor editor;
        editor.form.FileNew10->trigger();
        QVERIFY(editor.questions.isEmpty());
        editor.Type("text");
        editor.saveAs = QString();  // the Save As dialog is cancelled
        editor.form.FileNew10->trigger();
        QCOMPARE(editor.questions.last(), QString("Save: Do you want to save the current file?"));
        QCOMPARE(editor.Text(), QString());
        QVERIFY(editor.form.CurrentFile.isEmpty());
    }

    // Each row gives the answer to the one save question, whether AllowQuit then allows quitting,
    // and the bytes mine.txt holds afterwards: only Yes writes the typed words, and only Cancel
    // holds the quit back.
    void quittingAsksOnlyAboutTextThatIsInNoFile_data() {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("save") << QMessageBox::Yes << true << QByteArray("unsaved words\r\n");
        QTest::newRow("discard") << QMessageBox::No << true << QByteArray("old\r\n");
        QTest::newRow("go back") << QMessageBox::Cancel << false << QByteArray("old\r\n");
    }
    void quittingAsksOnlyAboutTextThatIsInNoFile() {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, quits);
        QFETCH(QByteArray, file);
        Editor editor;
        QString path = editor.dir.filePath("letters/mine.txt");
        WriteAll(path, "old\r\n");
        editor.form.LoadLetter(path);
        QVERIFY(editor.form.AllowQuit());  // just loaded: nothing to ask
        editor.form.Memo10->selectAll();
        editor.Type("unsaved words");
        editor.form.hide();  // a hidden editor holds its text as well
        // AllowQuit asks once, acts on the answer and shows the hidden editor; the typed text
        // stays in the editor whatever the answer.
        editor.answer = answer;
        QCOMPARE(editor.form.AllowQuit(), quits);
        QCOMPARE(editor.questions, QStringList {"Save: Do you want to save this file?"});
        QCOMPARE(ReadAll(path), file);
        QCOMPARE(editor.Text(), QString("unsaved words"));
        QVERIFY(editor.form.isVisible());  // the question shows what it is about

        // Saved, or declined at the editor's own close: the next quit asks nothing.
        editor.answer = QMessageBox::No;
        QVERIFY(editor.form.close());
        editor.questions.clear();
        QVERIFY(editor.form.AllowQuit());
        QVERIFY(editor.questions.isEmpty());
    }

    // A letter with a picture written into it as a data: address is megabytes long.
    void aBigLetterOpensTimeAfterTime() {
        Editor editor;
        QString path = editor.dir.filePath("letters/big.txt");
        // 4,500,000 bytes become 6,000,000 base64 characters, so each round opens a letter of
        // about 6 MB.
        QByteArray picture(4500000, Qt::Uninitialized);
        for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7919 % 251);  // no repeating pattern
        picture = picture.toBase64();
        WriteAll(path, "<p>Dear friend,</p>\r\n<p><img src=\"data:image/png;base64," + picture + "\"></p>\r\n");
        editor.form.hide();
        // If a close asks to save, No keeps the file as written between rounds.
        editor.answer = QMessageBox::No;
        QSignalSpy loaded(editor.form.CppWebBrowser10, &QWebEngineView::loadFinished);
        for (int round = 0; round < 10; ++round) {
            // As the main window's Edit button opens it.
            editor.form.LoadLetter(path);
            editor.form.show();
            editor.form.raise();
            editor.form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&editor.form));
            // Round n waits for more than n finished preview loads, so each opening must load the
            // page again instead of counting an earlier load.
            QTRY_VERIFY_LONG(loaded.count() > round);
            QVERIFY(editor.form.close());
        }
        // Letter() holds the picture's data whole, not the shortened text on screen.
        QVERIFY(editor.form.Memo10->Letter().contains(QString::fromLatin1(picture)));
    }

    // The editor shows a long data: address shortened; the preview, copying and saving
    // see it whole, and a letter closed unchanged is written back byte for byte.
    void aLongDataAddressIsShownShortAndKeptWhole() {
        Editor editor;
        QString path = editor.dir.filePath("letters/picture.txt");
        // 600,000 bytes encode to 800,000 base64 characters, which the note reports as 800 kB; as
        // the first long address in the letter it is numbered 1.
        QByteArray picture = QByteArray(600000, '\x5a').toBase64();
        QByteArray letter = "<p>Hi,</p>\r\n<p><img src=\"data:image/png;base64," + picture + "\"></p>\r\n";
        WriteAll(path, letter);
        editor.form.LoadLetter(path);
        // Loading also turns \r\n into \n and drops the final line end.
        QCOMPARE(editor.Text(), QString("<p>Hi,</p>\n<p><img src=\"data:image/png;base64,[long data 1, 800 kB, not "
                                        "shown]\"></p>"));
        // The preview is built from the whole data, not from the shortened text.
        QVERIFY(editor.form.PreviewPage().contains(QString::fromLatin1(picture)));
        QVERIFY(editor.form.close());  // answered Yes: saved into its own file
        QCOMPARE(ReadAll(path), letter);

        // Typing and a command around the stand-in leave the data whole.
        editor.form.show();
        QTextCursor cursor = editor.form.Memo10->textCursor();
        cursor.movePosition(QTextCursor::Start);
        editor.form.Memo10->setTextCursor(cursor);
        editor.Type("Dear ");
        editor.form.Memo10->selectAll();
        editor.form.Paragraph1->trigger();
        // Paragraph wraps the whole text, so the file holds "<p>Dear ", the original letter
        // without its final \r\n, then "</p>\r\n": the typing and the tags moved around the note
        // while the data stayed whole.
        editor.form.SaveLetter(path);
        QCOMPARE(ReadAll(path), "<p>Dear " + letter.chopped(2) + "</p>\r\n");

        // Copying takes the whole text along; pasting it shortens it again.
        editor.form.Memo10->selectAll();
        editor.form.EditCut10->trigger();
        // Cut puts the full data on the clipboard; pasting shortens it again to under 200
        // characters on screen, and saving still writes it whole.
        QVERIFY(QApplication::clipboard()->text().contains(QString::fromLatin1(picture)));
        QCOMPARE(editor.Text(), QString());
        editor.form.EditPaste1->trigger();
        QVERIFY(editor.Text().size() < 200);
        editor.form.SaveLetter(path);
        QCOMPARE(ReadAll(path), "<p>Dear " + letter.chopped(2) + "</p>\r\n");
    }

    void whichDataAddressesAreShortened_data() {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("shown");
        // data has exactly kShortenFrom characters and shorter one fewer, so these rows test the
        // limit: an address with kShortenFrom characters after its comma is shortened, one with a
        // character fewer is not.
        const QString data(LetterSourceBox::kShortenFrom, 'A');
        const QString shorter(LetterSourceBox::kShortenFrom - 1, 'A');
        QTest::newRow("short address") << "<img src='data:," + shorter + "'>" << "<img src='data:," + shorter + "'>";
        // The scheme matches in any case, an address ends before a ')', a space or a line end, and
        // notes are numbered in the order the addresses appear.
        QTest::newRow("long address, in CSS")
            << "url(DATA:image/gif;base64," + data + ") x" << "url(DATA:image/gif;base64,[long data 1, 4 kB, not shown]) x";
        QTest::newRow("two, ended by a space and a line end")
            << "data:," + data + " data:text/plain," + data + "\nend"
            << "data:,[long data 1, 4 kB, not shown] data:text/plain,[long data 2, 4 kB, not shown]\nend";
        QTest::newRow("no comma: not an address") << "data: " + data << "data: " + data;
        // When the letter already holds text in the note's form, nothing is shortened, not even
        // the long address that follows it.
        QTest::newRow("text that looks like a stand-in is left as it is")
            << "[long data 1, 4 kB, not shown] data:," + data << "[long data 1, 4 kB, not shown] data:," + data;
    }
    void whichDataAddressesAreShortened() {
        QFETCH(QString, letter);
        QFETCH(QString, shown);
        LetterSourceBox box;
        box.SetLetter(letter);
        QCOMPARE(box.toPlainText(), shown);
        // In every row Letter() returns exactly what SetLetter received.
        QCOMPARE(box.Letter(), letter);
        // A stand-in typed by hand, or one whose text was changed, is plain text.
        box.appendPlainText("[long data 9, 4 kB, not shown]");
        QVERIFY(box.Letter().endsWith("[long data 9, 4 kB, not shown]"));
    }

    // PreviewPage wraps the source in a fixed HTML 4.01 Transitional page titled Untitled and adds
    // \r\n after the body text.
    void previewShowsTheSourceAsAPage() {
        Editor editor;
        editor.form.Memo10->setPlainText("<p id=x>Hello <b>there</b></p>");
        QCOMPARE(editor.form.PreviewPage(),
                 QString("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><head>"
                         "<title>Untitled</title></head><body><p id=x>Hello <b>there</b></p>\r\n</body></html>"));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    LetterEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "letter_editor_test.moc"
