/*
 * Checks help and information pages through the main window that ProgramFixture builds. The Help
 * button must open the page for the current tab, and help texts must name the controls as they are
 * labelled. The information tab must show its version text and a picture and run a scrolling
 * notice, and the translation sites must load into the pane. Each slot builds its own fixture, so
 * no state carries between tests. The tests contrast two ways of changing tabs:
 * SelectPageByProgram leaves the toolbar disabled, while setCurrentIndex stands for a person's
 * choice and enables it. Messages are read back from program.messages.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/email_page.h"
#include "app/information_page.h"
#include "app/preferences_page.h"
#include "app/scrolling_notice.h"
#include "program_fixture.h"


class HelpPagesTest : public QObject {
    Q_OBJECT
private slots:
    // The status panel shows the help path at once, but the pane loads asynchronously, which is
    // why these checks use QTRY waits.
    void helpOpensThePageOfTheActiveTab() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.SelectPageByProgram(4);
        Button(form, "HelpBtn1")->click();
        QString expected = program.dir.filePath("help/hlp4.htm");
        QCOMPARE(StatusPanel(form, 0)->text(), expected);
        QTRY_VERIFY_LONG(program.Evaluate("location.pathname").toString() == expected);
        // The ternary guards against evaluating before the document has a body.
        QTRY_VERIFY_LONG(program.Evaluate("document.body ? document.body.innerText : ''").toString().contains("Port"));
    }

    // The help names the controls of its tab as the tab shows them.
    void theHelpNamesTheControlsAsTheyAre() {
        ProgramFixture program;
        // A help file that is missing or unreadable gives an empty string, so each check below
        // fails and names the control's text.
        auto help = [](const QString& page) {
            QFile file(QString(QUILLORY_SOURCE_DATA) + "/help/" + page);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QString email = help("hlp4.htm");
        EmailPage* page = Find<EmailPage>(*program.form1);
        // Each button's text, with its mnemonic '&' removed, must appear wrapped in a span of
        // class ui inside hlp4.htm.
        for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
                 page->SingleAddress, page->UseRecipientList, page->SendMailBtn, page->SendTestBtn,
                 page->MatchFieldsBtn})
            QVERIFY2(email.contains("<span class=\"ui\">" + control->text().remove('&') + "</span>"),
                     qPrintable(control->text()));
        QCheckBox* keep = Find<PreferencesPage>(*program.form1)->CBKeepConnection;
        // The checkbox caption only needs to appear somewhere in hlp5.htm, not inside a ui span.
        QVERIFY(help("hlp5.htm").contains(keep->text().remove('&')));
    }

    void theInformationPageCarriesTheVersionAndPicture() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        Pages(form)->setCurrentIndex(6);  // as a person's choice of the tab
        QString text = program.PaneText();
        QVERIFY2(text.contains("2004.2.3.17") && text.contains("quillory") && text.contains("Pre-Release"),
                 qPrintable(text));
        // naturalWidth becomes non-zero only once the image is decoded, and the length test covers
        // a page with no images.
        QTRY_VERIFY_LONG(program.Evaluate("document.images.length && document.images[0].naturalWidth").toInt() > 0);
        QVERIFY(Find<InformationPage>(form)->LMDScrollText1->IsRunning());
        // The page-change handling runs after the page's own show handling.
        QVERIFY(Button(form, "HelpBtn1")->isEnabled());
        // While the information page is shown, New stays disabled even though Help is enabled.
        QVERIFY(!Button(form, "NewBtn1")->isEnabled());

        // A refresh followed by Help must keep the information page in the pane and leave the
        // status text as it was.
        QString status = StatusPanel(form, 0)->text();
        form.RefreshPreview();
        Button(form, "HelpBtn1")->click();
        QVERIFY(program.PaneText().contains("Pre-Release"));
        QCOMPARE(StatusPanel(form, 0)->text(), status);
    }

    void theNoticeStartsAgainEachTimeThePageShows() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        ScrollingNotice* notice = Find<InformationPage>(form)->LMDScrollText1;
        QCOMPARE(InformationPage::NoticeLines().size(), 11);
        QCOMPARE(InformationPage::NoticeLines()[5], QString("See our website for upgrades and new templates.  "));
        Pages(form)->setCurrentIndex(6);
        // Waiting until the notice is past step 3 lets the checks below tell a restart from a
        // resume.
        QTRY_VERIFY_LONG(notice->Step() > 3);
        Pages(form)->setCurrentIndex(3);
        QVERIFY(!notice->IsRunning());
        // Leaving the page both stops the notice and resets its step to 0.
        QCOMPARE(notice->Step(), 0);
        QVERIFY(Button(form, "HelpBtn1")->isEnabled());
        Pages(form)->setCurrentIndex(6);
        QVERIFY(notice->IsRunning());
        // After the return, a step below 3 shows that the notice started over.
        QVERIFY(notice->Step() < 3);
    }

    void aSelectionByTheProgramLeavesTheToolbarDisabled() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        // A program-driven selection of the information tab leaves Help and EngSB disabled, and a
        // person's later tab change enables the toolbar.
        form.SelectPageByProgram(6);
        QVERIFY(!Button(form, "HelpBtn1")->isEnabled());
        QVERIFY(!Button(form, "EngSB")->isEnabled());
        Pages(form)->setCurrentIndex(2);
        QVERIFY(Button(form, "HelpBtn1")->isEnabled());
        QVERIFY(Button(form, "NewBtn1")->isEnabled());
    }

    void aMissingInformationPageIsReported() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        // Without hlp6.htm, selecting tab 6 reports the full path, does not start the notice, and
        // still leaves tab 6 current.
        QFile::remove(program.dir.filePath("help/hlp6.htm"));
        Pages(form)->setCurrentIndex(6);
        QCOMPARE(program.messages.back().text, "Cannot open file " + program.dir.filePath("help/hlp6.htm"));
        QVERIFY(!Find<InformationPage>(form)->LMDScrollText1->IsRunning());
        QCOMPARE(Pages(form)->currentIndex(), 6);
    }

    void translationSitesOpenInThePane() {
        ProgramFixture program(true);
        TForm1& form = *program.form1;
        // Calls the timer handler directly, then waits for the pane before reading the filled site
        // list.
        form.Timer2Timer();
        program.WaitForNewest();
        QCOMPARE(TranslationSites(form)->count(), 5);
        QCOMPARE(TranslationSites(form)->itemText(0), QString("https://translate.google.com/"));
        // Blanks entry 1 and puts the placeholder text into entry 2.
        TranslationSites(form)->setItemText(1, "");
        TranslationSites(form)->setItemText(2, "<Web Translation Sites>");
        // Neither the placeholder nor an empty entry is an address: the pane stays as it is.
        quint64 before = Pane(form)->ShownSequence();
        const QString status = StatusPanel(form, 0)->text();
        const QUrl shown = Pane(form)->url();
        // Emitting activated stands in for a person's choice. The 200 ms wait gives any load time
        // to start before the shown sequence, URL and status are compared.
        emit TranslationSites(form)->activated(2);
        emit TranslationSites(form)->activated(1);
        QTest::qWait(200);
        QCOMPARE(Pane(form)->ShownSequence(), before);
        QCOMPARE(Pane(form)->url(), shown);
        QCOMPARE(StatusPanel(form, 0)->text(), status);
    }
};

// Registers the pane's scheme before QApplication is built, then hands the command line to QTest
// for every slot.
int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    HelpPagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "help_pages_test.moc"
