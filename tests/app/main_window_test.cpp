/*
 * Tests of the main window, run over a fresh copy of the program folder that ProgramFixture makes
 * for each test slot. Each slot drives the window as a person or the program would: start-up,
 * template loads, language buttons, keys and buttons. It then checks captions, entry boxes, the
 * diagnostics log in form3 and the text the browser pane shows. Message boxes never stop a test:
 * the fixture answers them with program.answer and records them in program.messages. File dialogs
 * are answered through FileDialogs::SetResponder, which a test must clear again once its dialog
 * has been answered.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"
#include "app/picture_slot.h"
#include "app/templates_page.h"
#include "engine/errors.h"
#include "program_fixture.h"

namespace {

// A failed open fails the test but returns from this helper only, so the caller goes on and its
// later checks fail as well; Truncate makes the bytes replace the delivered file entirely.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Every slot builds its own ProgramFixture, so no file, setting or answer carries over from one
// test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The fixture removes qlr.ini and stops Timer2, so calling Timer2Timer here runs the start-up
    // step by hand on a folder without settings.
    void firstStartWithoutSettingsWarnsAndKeepsDesignCaptions() {
        ProgramFixture program;
        program.form1->Timer2Timer();
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QCOMPARE(program.messages[0].text, QString("Can't find last template.  Please select a new one."));
        QCOMPARE(StatusPanel(*program.form1, 0)->text(), program.dir.path());
        QCOMPARE(Pages(*program.form1)->tabText(0), QString("Page 1"));
        QCOMPARE(Label(*program.form1, 1101)->text(), QString("Edit1"));
        QCOMPARE(Pages(*program.form1)->currentIndex(), 4);
        // Only the length of panel 2's text is checked, not its content.
        QVERIFY(StatusPanel(*program.form1, 2)->text().size() == 24);
    }

    // Loading ENBirthday.htm also reads its companion .ini, which renames tabs and labels, hides
    // tab 1 and box 1108, fills box 1301 and selects the English button.
    void loadingATemplateAppliesItsCompanionFile() {
        ProgramFixture program;
        program.form1->LoadTemplate(program.Template("ENBirthday.htm"));
        TForm1& form = *program.form1;
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        QCOMPARE(Pages(form)->tabText(0), QString("Addresses"));
        QVERIFY(!Pages(form)->isTabVisible(1));
        QCOMPARE(Label(form, 1101)->text(), QString::fromUtf8("Recipient’s name"));
        QCOMPARE(Box(form, 1101)->accessibleName(), QString::fromUtf8("Recipient’s name"));
        QVERIFY(Box(form, 1107)->isVisibleTo(&form));
        QVERIFY(!Box(form, 1108)->isVisibleTo(&form));
        QCOMPARE(Box(form, 1301)->text(), QString("Dear Anna,"));
        QVERIFY(Button(form, "EngSB")->isChecked());
        QVERIFY(!program.progress->isVisible());
        QCOMPARE(program.progress->ProgressBar1->value(), 93);

        QStringList log = program.form3->Memo1->toPlainText().split('\n');
        // Three pages get new captions from the companion file, and each change is logged once.
        QCOMPARE(log.filter("Changing captions on page").size(), 3);
        QVERIFY(log.contains("Loading bitmaps"));
        const PictureSlot* cake = Templates(form)->Images[0];
        QCOMPARE(cake->Path(), program.Template("cake.jpg"));
        QCOMPARE(cake->Picture().size(), QSize(400, 300));
        QCOMPARE(Templates(form)->LMDListBox1->topLevelItemCount(), 1);
        QCOMPARE(Templates(form)->LMDListBox1->topLevelItem(0)->text(1), QString("Birthday letter"));

        QString letter = program.PaneText();
        QVERIFY2(letter.contains("Dear Anna,"), qPrintable(letter));
        // The picture keeps its natural width of 400 pixels but is shown at 100.
        QCOMPARE(program.Evaluate("document.images[0].naturalWidth").toInt(), 400);
        QCOMPARE(program.Evaluate("document.images[0].width").toInt(), 100);
    }

    // Choosing a language keeps the English file in the chooser and loads the variant with the
    // same name after the language prefix, here SP for EN.
    void languageVariantsDecodeTheirOwnCharset() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBirthday.htm"));
        Button(form, "EspanSB")->click();
        QCOMPARE(form.windowTitle(), QString("Quillory Template [SPBirthday.htm]"));
        QVERIFY(Button(form, "EspanSB")->isChecked());
        QCOMPARE(Templates(form)->TemplateFileName(), program.Template("ENBirthday.htm"));
        QCOMPARE(Pages(form)->tabText(2), QString("Saludo"));
        QVERIFY(program.PaneText().contains(QString::fromUtf8("cumpleaños")) ||
                program.PaneText().contains(QString::fromUtf8("¡")));

        // The chosen language persists, so loading an EN name afterwards opens its FR variant.
        form.LanguageButtonClick(2);
        QCOMPARE(form.windowTitle(), QString("Quillory Template [FRBirthday.htm]"));
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        QCOMPARE(form.windowTitle(), QString("Quillory Template [FRBusiness.htm]"));
        QCOMPARE(Label(form, 1101)->text(), QString::fromUtf8("Société"));
    }

    // F5 refreshes the preview; the typed text, which goes beyond Latin-1, must survive both
    // templates' charsets.
    void typedTextShowsInThePreviewOfEitherCharset() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        for (const char* name : {"ENBirthday.htm", "ENBusiness.htm"}) {
            form.LoadTemplate(program.Template(name));
            Box(form, 1101)->setText(QString::fromUtf8("señor Müller € 中"));
            QTest::keyClick(&form, Qt::Key_F5);
            QString letter = program.PaneText();
            QVERIFY2(letter.contains(QString::fromUtf8("señor Müller € 中")), qPrintable(name + letter));
        }
    }

    // Boxes on pages two and three are kept per template and come back with it, while page one's
    // boxes persist across templates.
    void fieldsOfPagesTwoAndThreeTravelWithTheTemplate() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        Box(form, 1201)->setText(QString::fromUtf8("Calle Mayor 3, Niño"));
        Box(form, 1101)->setText("page one stays");
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        QVERIFY(Box(form, 1201)->text() != QString::fromUtf8("Calle Mayor 3, Niño"));
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        QCOMPARE(Box(form, 1201)->text(), QString::fromUtf8("Calle Mayor 3, Niño"));
        QCOMPARE(Box(form, 1101)->text(), QString("page one stays"));
    }

    void missingFilesBehaveAsDescribed() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        // The letter as the pane shows it, but for the clock of its date line.
        auto letterText = [&program] { return program.PaneText().remove(QRegularExpression("Date:\\t[^\\n]*")); };
        const QString shown = letterText();

        // A missing companion file: an error naming it; the loaded letter stays.
        QFile::remove(program.Template("ENThankYou.ini"));
        // QFAIL is reached only if loading does not throw.
        try {
            form.LoadTemplate(program.Template("ENThankYou.htm"));
            QFAIL("no error");
        } catch (const quillory::FileReadError& error) {
            QVERIFY(QString(error.what()).contains(program.Template("ENThankYou.ini")));
        }
        // A refresh still shows the letter loaded before, although the chooser now names the
        // template that failed.
        Find<QAction>(form, "RefreshA1")->trigger();
        QCOMPARE(letterText(), shown);
        QCOMPARE(Templates(form)->TemplateFileName(), program.Template("ENThankYou.htm"));

        // A missing template whose companion exists: its path in a box, then an empty letter.
        QFile::remove(program.Template("ENBirthday.htm"));
        // A missing template is reported as its path in a message box; the title still changes and
        // the pane is empty. A load with an empty name throws a LanguageVariantError instead.
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        QCOMPARE(program.messages.back().text, program.Template("ENBirthday.htm"));
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        QCOMPARE(program.PaneText(), QString());

        // A name too short for a language prefix.
        QVERIFY_THROWS_EXCEPTION(quillory::LanguageVariantError, form.LoadTemplate(""));
    }

    void aPictureChosenFromAnotherFolderShowsAfterRefresh() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        QVERIFY(QDir(program.dir.path()).mkpath("My pictures"));
        const QString folder = program.dir.filePath("My pictures");
        QImage picture(37, 23, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(folder + "/garden #2.png"));
        QVERIFY(picture.scaled(41, 29).save(folder + "/not chosen.png"));

        // The slot's button opens the file dialog; the person picks the garden.
        FileDialogs::SetResponder([folder](const QString& caption, const QString&) {
            // Only the picture dialog gets a path; any other dialog gets an empty answer, which
            // stands for a cancel.
            return caption == "Choose a picture" ? folder + "/garden #2.png" : QString();
        });
        Templates(form)->Images[0]->click();
        // The responder is cleared so that later dialogs are not answered with the garden path.
        FileDialogs::SetResponder({});
        QCOMPARE(Templates(form)->Images[0]->Path(), folder + "/garden #2.png");

        Find<QAction>(form, "RefreshA1")->trigger();
        program.WaitForNewest();
        // The expression yields 37 only once the chosen picture has fully loaded.
        QTRY_COMPARE_LONG(program.Evaluate("document.images[0].complete && document.images[0].naturalWidth").toInt(), 37);
        // Its neighbour, which nobody chose, stays out of reach of the letter.
        program.Evaluate("window.probe = 0; const other = new Image();"
                         " other.onload = () => window.probe = other.naturalWidth; other.onerror = () => window.probe = -1;"
                         " other.src = document.images[0].src.replace('garden%20%232', 'not%20chosen'); 0");
        // onerror sets the probe to -1: the file next to the chosen one cannot be loaded through
        // the same address.
        QTRY_COMPARE_LONG(program.Evaluate("window.probe").toInt(), -1);
    }

    // A file that is not a picture is logged and its slot keeps the path; a missing file leaves
    // its slot with no path.
    void brokenPicturesAreLoggedAndSkipped() {
        ProgramFixture program;
        WriteFile(program.Template("flower.jpg"), "this is not a picture");
        QFile::remove(program.Template("heart.bmp"));
        program.form1->LoadTemplate(program.Template("ENBirthday.htm"));
        QStringList log = program.form3->Memo1->toPlainText().split('\n');
        QVERIFY(log.contains("Cannot load " + program.Template("flower.jpg")));
        QCOMPARE(Templates(*program.form1)->Images[2]->Path(), program.Template("flower.jpg"));
        QCOMPARE(Templates(*program.form1)->Images[3]->Path(), QString());
    }

    void hugeAndNulTemplatesLoad() {
        ProgramFixture program;
        QByteArray big = "<html><body><p id=first><!-- RecipientName --></p>";
        while (big.size() < 10 * 1024 * 1024) big += "<p>A line of a very long letter, with <b>markup</b>.</p>\n";
        big += "<p id=last>the end</p></body></html>";
        WriteFile(program.Template("ENThankYou.htm"), big);
        program.form1->LoadTemplate(program.Template("ENThankYou.htm"));
        QVERIFY(program.WaitForNewest());
        QCOMPARE(program.Evaluate("document.getElementById('last').innerText").toString(), QString("the end"));

        // The explicit length of 26 keeps the NUL byte at index 13 and the 12 bytes after it,
        // which a C-string constructor would drop; the pane shows only the text before the NUL.
        WriteFile(program.Template("ENThankYou.htm"), QByteArray("<p>before</p>\0<p>after</p>", 26));
        program.form1->LoadTemplate(program.Template("ENThankYou.htm"));
        QCOMPARE(program.PaneText(), QString("before"));
    }

    void newButtonClearsTheActivePageAfterConfirmation() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        Box(form, 1201)->setText("x");
        Box(form, 1101)->setText("y");
        // Page 1 becomes the active page, the one that holds box 1201.
        form.SelectPageByProgram(1);
        // With Cancel as the answer nothing is erased; with Ok only the active page is cleared, so
        // box 1101 keeps its text.
        program.answer = QMessageBox::Cancel;
        Button(form, "NewBtn1")->click();
        QCOMPARE(Box(form, 1201)->text(), QString("x"));
        program.answer = QMessageBox::Ok;
        Button(form, "NewBtn1")->click();
        QCOMPARE(program.messages.back().text, QString("This will erase all the entries on this page."));
        QCOMPARE(Box(form, 1201)->text(), QString());
        QCOMPARE(Box(form, 1101)->text(), QString("y"));
    }
};

int main(int argc, char** argv) {
    // The pane's scheme is registered before the application object exists, as in the other window
    // tests.
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
