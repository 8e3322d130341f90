#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "app/recipient_list_editor.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct ListEditor {
    ListEditor() {
        QDir(dir.path()).mkpath("db");
        MessageBoxes::SetResponder([this](const QString& caption, const QString& text) {
            questions << caption + ": " + text;
            return answer;
        });
        form.SetRecipientListPath([this] { return chosenList; });
        FileDialogs::SetResponder([this](const QString&, const QString&) { return saveAs; });
    }
    ~ListEditor() {
        MessageBoxes::SetResponder({});
        FileDialogs::SetResponder({});
    }

    QTemporaryDir dir;
    TForm4 form {dir.path()};
    QString chosenList;
    QString saveAs;
    QStringList questions;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

class RecipientListEditorTest : public QObject {
    Q_OBJECT
private slots:
    void showingLoadsTheChosenListAndSavingWritesCrLf() {
        ListEditor editor;
        editor.chosenList = editor.dir.filePath("db/list.txt");
        QFile file(editor.chosenList);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a@example.org\n\nb@example.org\n");
        file.close();
        editor.form.show();
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("a@example.org\n\nb@example.org\n"));
        QVERIFY(editor.form.close());
        QVERIFY(editor.questions.isEmpty());

        editor.saveAs = editor.dir.filePath("db/copy.txt");
        editor.form.BitBtn2Click();
        QCOMPARE(ReadAll(editor.saveAs), QByteArray("a@example.org\r\n\r\nb@example.org\r\n"));
    }

    void closingAfterChangesAsks() {
        ListEditor editor;
        editor.form.show();
        QTest::keyClicks(editor.form.Memo1, "c@example.org");
        editor.answer = QMessageBox::No;
        QVERIFY(editor.form.close());
        QCOMPARE(editor.questions.last(), QString("Recipient List: Do you want to save this list?"));
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("c@example.org"));

        editor.form.show();
        editor.answer = QMessageBox::Yes;
        editor.saveAs.clear();  // the save dialog is cancelled
        QVERIFY(!editor.form.close());
        QVERIFY(editor.form.isVisible());
        editor.saveAs = editor.dir.filePath("db/new.txt");
        QTest::keyClick(&editor.form, Qt::Key_Escape);
        QVERIFY(!editor.form.isVisible());
        QCOMPARE(ReadAll(editor.saveAs), QByteArray("c@example.org"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RecipientListEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "recipient_list_editor_test.moc"
