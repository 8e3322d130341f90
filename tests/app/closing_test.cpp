/*
 * Checks that closing the main form writes the settings file, and that when qlr.ini cannot be
 * written the person is told and chooses. Answers to message boxes come from the fixture's answer
 * field, and each box shown is recorded in messages.
 */
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "program_fixture.h"

class ClosingTest : public QObject {
    Q_OBJECT
private slots:
    // A settings file that cannot be written (here a folder stands where it should be)
    // does not trap the person: they learn what is lost and choose.
    void settingsThatCannotBeSavedLetThePersonCloseOrGoBack() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        QSignalSpy ended(&form, &TForm1::closedForGood);
        // A folder at the settings file's path makes writing it fail.
        QVERIFY(QDir().mkpath(program.dir.filePath("qlr.ini")));
        program.form3->show();

        // Cancel keeps the form open after one error that names the file and what was lost.
        program.answer = QMessageBox::Cancel;
        QVERIFY(!form.close());
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Error"));
        QVERIFY2(program.messages[0].text.startsWith("Unable to write to " + program.dir.filePath("qlr.ini")),
                 qPrintable(program.messages[0].text));
        QVERIFY(program.messages[0].text.contains("could not be saved"));
        QVERIFY(form.isVisible());
        QCOMPARE(ended.count(), 0);

        // Close on the second try shows the message again and ends the program: closedForGood
        // fires once, and form3 is hidden with it.
        program.answer = QMessageBox::Close;
        QVERIFY(form.close());
        QCOMPARE(program.messages.size(), size_t(2));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!program.form3->isVisible());  // the other windows go with it
    }

    void aWritableSettingsFileClosesWithoutAQuestion() {
        ProgramFixture program;
        QSignalSpy ended(program.form1, &TForm1::closedForGood);
        QVERIFY(program.form1->close());
        QVERIFY(program.messages.empty());
        QCOMPARE(ended.count(), 1);
        QVERIFY(QFile::exists(program.dir.filePath("qlr.ini")));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    ClosingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "closing_test.moc"
