// The main window's pane shows templates, help pages and the information page without
// running their scripts, and a template cannot reach the files beside the program
// (qlr.ini holds the mail password) or anything on the network.
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "hostile_letter.h"
#include "loopback_listener.h"
#include "program_fixture.h"

class LetterSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void aHostileTemplateReachesNothingBesideTheProgram() {
        LoopbackListener listener;
        ProgramFixture program(true);
        QString folder = program.dir.path();
        // The file beside the program holds the marker TOPSECRET, so any copy of it that reaches
        // the pane shows up in the page's HTML.
        WriteFile(program.dir.filePath("qlr.ini"), "[Email]\r\n503=TOPSECRET\r\n");
        WriteFile(program.dir.filePath("secret.txt"), "TOPSECRET");
        WriteFile(program.dir.filePath("secret.html"), "<p>TOPSECRET</p>");
        // This picture is 50 wide and the template's picture is 30 wide, so a loaded picture's
        // width tells which of the two it is.
        SavePicture(program.dir.filePath("picture.png"), 50);
        QString picture = SavePicture(program.Template("ok.png"), 30);
        WriteFile(program.Template("ENHostile.htm"),
                  HostileLetter(listener.Address(), folder, folder + "/templates", picture).toUtf8());

        QFile::copy(program.Template("ENThankYou.ini"), program.Template("ENHostile.ini"));

        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENHostile.htm"));
        program.WaitForNewest();
        // The template's own picture must load, at width 30, before the checks below, so that a
        // zero there cannot come from a page still loading.
        QTRY_COMPARE_LONG(program.Evaluate("document.getElementById('templatePicture').naturalWidth").toInt(), 30);
        // What a script or the refresh tag would send goes out within a moment of loading.
        QTest::qWait(3000);
        // No connection on the loopback listener means the address handed to HostileLetter was
        // never contacted.
        QCOMPARE(listener.Connections(), 0);
        QCOMPARE(program.Evaluate("document.getElementById('mark').textContent").toString(), QString("letter"));
        // A naturalWidth of 0 means the 50-wide picture beside the program was not loaded.
        QCOMPARE(program.Evaluate("document.getElementById('pathPicture').naturalWidth").toInt(), 0);
        QVERIFY(!program.Evaluate("document.documentElement.outerHTML").toString().contains("TOPSECRET"));
        QVERIFY(!program.Evaluate("document.getElementById('pathFrame').contentDocument.documentElement.outerHTML")
                     .toString()
                     .contains("TOPSECRET"));
    }

    void helpAndInformationPagesRunNoScript() {
        ProgramFixture program;
        for (const char* page : {"help/hlp4.htm", "help/hlp6.htm"}) {
            QFile file(program.dir.filePath(page));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // If scripts ran, this appended script would set dataset.ran to "yes"; otherwise
            // String(undefined) reads back as "undefined".
            QByteArray html = file.readAll().replace("</body>", "<script>document.body.dataset.ran = 'yes';</script></body>");
            file.close();
            WriteFile(file.fileName(), html);
        }
        TForm1& form = *program.form1;
        form.SelectPageByProgram(4);
        Button(form, "HelpBtn1")->click();
        // The check waits until the help text containing "Port" is shown, so the page has loaded
        // before the script mark is read.
        QTRY_VERIFY_LONG(program.Evaluate("document.body ? document.body.innerText : ''").toString().contains("Port"));
        QCOMPARE(program.Evaluate("String(document.body.dataset.ran)").toString(), QString("undefined"));

        Pages(form)->setCurrentIndex(6);
        QVERIFY(program.PaneText().contains("Pre-Release"));
        // The check waits for the first image to have a width, so the information page has loaded
        // before its script mark is read.
        QTRY_VERIFY_LONG(program.Evaluate("document.images.length && document.images[0].naturalWidth").toInt() > 0);
        QCOMPARE(program.Evaluate("String(document.body.dataset.ran)").toString(), QString("undefined"));
    }
};

int main(int argc, char** argv) {
    // The scheme is registered before the QApplication is created.
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    LetterSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "letter_safety_test.moc"
