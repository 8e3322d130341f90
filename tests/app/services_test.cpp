/*
 * Drives the main window through a ProgramFixture as a person would, checking services beyond
 * typing. It covers settings that qlr.ini keeps across a restart, recovery from a damaged settings
 * file, the template catalogue and its pop-up menu, and printing with no printer. It also covers
 * the refresh policies, the translation-site placeholder, insertion marks versus printed output,
 * and the diagnostics grid. Each test builds its own fixture. Tests that expect loaded settings
 * call Timer2Timer first, the start-up step that reads them.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/email_page.h"
#include "ui/file_chooser.h"
#include "app/preferences_page.h"
#include "app/templates_page.h"
#include "engine/profile_file.h"
#include "program_fixture.h"
#include "test_files.h"

namespace {

// Reads column 0, the file name, of each top-level catalogue row in display order, so a comparison
// with a list also checks the sort order.
QStringList CatalogueFiles(TForm1& form) {
    QStringList files;
    for (int i = 0; i < Templates(form)->LMDListBox1->topLevelItemCount(); ++i)
        files << Templates(form)->LMDListBox1->topLevelItem(i)->text(0);
    return files;
}

} // namespace

class ServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Sets one value on each of several pages and closes, then checks both the raw bytes of
    // qlr.ini and what a second run shows.
    void settingsSurviveARestart() {
        ProgramFixture program;
        {
            TForm1& form = *program.form1;
            // The start-up step runs first; a window closed before it leaves the settings file
            // untouched, so nothing below would be written.
            form.Timer2Timer();
            form.LoadTemplate(program.Template("ENBirthday.htm"));
            // The leading spaces must be gone when the value comes back in the later run.
            Box(form, 1101)->setText("  Anna");
            // A value with a semicolon and quotes must be written as it stands, with no quoting or
            // escaping added.
            Email(form)->PassEd->setText("s3cret; \"x\"");
            Email(form)->PortEd->setText("587");
            Preferences(form)->CBPips->setChecked(false);
            Preferences(form)->SetRefreshPolicyIndex(1);
            // A page is selected before the close, yet the file records Active=0 and the later run
            // opens on index 0.
            form.SelectPageByProgram(6);
            QVERIFY(form.close());
        }
        // Each expected line includes its CR LF ending, so a value with extra text after it would
        // not match.
        QByteArray ini = ReadAll(program.dir.filePath("qlr.ini"));
        QVERIFY(ini.contains("[Email]\r\n"));
        QVERIFY(ini.contains("503=s3cret; \"x\"\r\n"));
        QVERIFY(ini.contains("Active=0\r\n"));
        // Number counts runs: 1 after this close, 2 after the later run closes.
        QVERIFY(ini.contains("Number=1\r\n"));
        // Box 1201 was never filled, but its key is still written, with an empty value.
        QVERIFY(ini.contains("1201=\r\n"));

        // Opens another window over the same folder, so it reads the file just written.
        LaterRun later(program);
        TForm1& again = later.form;
        QCOMPARE(Box(again, 1101)->text(), QString("Anna"));
        QCOMPARE(Email(again)->PortEd->text(), QString("587"));
        QVERIFY(!Preferences(again)->CBPips->isChecked());
        QCOMPARE(Preferences(again)->RefreshPolicyIndex(), 1);
        QCOMPARE(Pages(again)->currentIndex(), 0);
        QCOMPARE(Templates(again)->TemplateFileName(), program.Template("ENBirthday.htm"));
        QCOMPARE(again.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        QCOMPARE(TranslationSites(again)->count(), 0);  // settings begun without sites name none
        QCOMPARE(TranslationSites(again)->currentText(), QString());
        // With no items, the combo box shows its placeholder instead of an empty entry.
        QCOMPARE(TranslationSites(again)->placeholderText(), QString("<Web Translation Sites>"));
        QVERIFY(again.close());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("Number=2\r\n"));
    }

    // The file holds leading binary noise, a repeated section, an out-of-range number and
    // non-numeric values; each must fall back instead of failing the start-up.
    void garbageSettingsGiveDefaults() {
        ProgramFixture program;
        WriteAll(program.dir.filePath("qlr.ini"),
                 "\x01\x02 garbage\r\n[Panel]\r\nActive=99\r\n[Panel]\r\nActive=1\r\n[Preferences]\r\nRefresh=-5\r\n"
                 "Pips=abc\r\n[Templates]\r\nListBoxData=a,b,,7000\r\n[Run]\r\nNumber=x\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        // Neither Active value from the two [Panel] sections is used; the window lands on index 4.
        QCOMPARE(Pages(form)->currentIndex(), 4);
        // Refresh=-5 reads back as -1; the loader does not clamp it into range.
        QCOMPARE(Preferences(form)->RefreshPolicyIndex(), -1);
        // Pips=abc is no boolean, so the box keeps its checked default.
        QVERIFY(Preferences(form)->CBPips->isChecked());
        // ListBoxData gives no usable width for column 0, so the column keeps its default size.
        QCOMPARE(Templates(form)->LMDListBox1->header()->sectionSize(0), 191);
        // The setter clamps, unlike the loader: 7 becomes 2, the highest policy index.
        Preferences(form)->SetRefreshPolicyIndex(7);
        QCOMPARE(Preferences(form)->RefreshPolicyIndex(), 2);
        QVERIFY(form.close());
        // Number=x counts as no earlier run, so this close writes 1.
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("Number=1\r\n"));
    }

    void catalogueRowsAreSortedStoredAndReloaded() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        // The load order is not alphabetical, which tests the sorting, and ENBirthday.htm comes
        // twice, which tests that a duplicate does not add a second row.
        for (const char* name : {"ENThankYou.htm", "ENBirthday.htm", "ENBirthday.htm", "ENBusiness.htm"}) {
            Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template(name));
            Templates(form)->LoadTemplateBtn->click();
        }
        QCOMPARE(CatalogueFiles(form), QStringList({"ENBirthday.htm", "ENBusiness.htm", "ENThankYou.htm"}));
        // The current row is the first sorted row, not the template loaded last.
        QCOMPARE(Templates(form)->LMDListBox1->currentItem()->text(0), QString("ENBirthday.htm"));
        // Reads the file directly. Stored rows have the form file;title;description in sorted
        // order, so ENThankYou, the third row, is MRU2.
        quillory::ProfileFile settings(program.dir.filePath("qlr.ini").toStdString());
        QVERIFY(QString::fromStdString(settings.ReadString("Templates", "MRU2", ""))
                    .startsWith("ENThankYou.htm;Thank-you letter;"));

        // A double-click loads the row's file from the templates folder.
        DoubleClickCatalogueRow(form, 2);
        // Row 2 of the sorted list is ENThankYou.htm, and its load shows in the title.
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENThankYou.htm]"));

        // A row whose file is gone: the load reports it and the list stays usable.
        QFile::remove(program.Template("ENBusiness.htm"));
        // Both the template and its companion .ini are gone; the reported message names the
        // companion file.
        QFile::remove(program.Template("ENBusiness.ini"));
        DoubleClickCatalogueRow(form, 1);
        QVERIFY(program.messages.back().text.contains("ENBusiness.ini"));
        // The row whose load failed stays in the list.
        QCOMPARE(CatalogueFiles(form).size(), 3);

        // The pop-up menu: removals reach the file only with the next stored catalogue.
        Templates(form)->LMDListBox1->setCurrentItem(Templates(form)->LMDListBox1->topLevelItem(1));
        // ClearSelected1 removes only the current row, index 1 (ENBusiness.htm).
        Templates(form)->ClearSelected1->trigger();
        QCOMPARE(CatalogueFiles(form), QStringList({"ENBirthday.htm", "ENThankYou.htm"}));
        Templates(form)->ClearList1->trigger();
        QVERIFY(CatalogueFiles(form).isEmpty());
        // Clearing the list left the stored MRU keys as they were.
        QVERIFY(settings.ReadString("Templates", "MRU1", "") != "");
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBirthday.htm"));
        Templates(form)->Load1->trigger();
        // The load stores the new one-row catalogue, and MRU1 is deleted from the file rather than
        // left stale.
        QCOMPARE(settings.ReadString("Templates", "MRU1", "none"), std::string("none"));
        QVERIFY(QString::fromStdString(settings.ReadString("Templates", "MRU0", "")).startsWith("ENBirthday.htm;"));
    }

    void printingWithoutAPrinterSaysSo() {
        ProgramFixture program;
        // Runs only where there is no default printer; elsewhere a real print job would start.
        if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer");
        program.form1->LoadTemplate(program.Template("ENBusiness.htm"));
        Find<QAction>(*program.form1, "PrintBtn")->trigger();
        QVERIFY(program.messages.back().text.startsWith("No printer is installed."));
        // The toolbar's button and Ctrl+P print the same way: at once, on the default printer.
        program.messages.clear();
        QTest::mouseClick(Button(*program.form1, "PrintBtn1"), Qt::LeftButton);
        // Waits until the window is active, so the Ctrl+P key event reaches its shortcut.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(program.form1));
        QTest::keyClick(program.form1, Qt::Key_P, Qt::ControlModifier);
        // Exactly two messages: the toolbar button and Ctrl+P each report once, with no print
        // dialog opened between them.
        QCOMPARE(program.messages.size(), size_t(2));
        for (const ShownMessage& message : program.messages)
            QVERIFY(message.text.startsWith("No printer is installed."));
    }

    void refreshFollowsThePolicy() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        QVERIFY(program.WaitForNewest());
        // ShownSequence grows with each preview shown, so differences in it count the refreshes
        // that a key caused.
        auto shown = [&] { return Pane(form)->ShownSequence(); };

        QLineEdit* box = Box(form, 1103);
        // Policy 0 shows nothing while typing and refreshes when Tab leaves the box.
        Preferences(form)->SetRefreshPolicyIndex(0);
        quint64 before = shown();
        box->setFocus();
        QTest::keyClicks(box, "abc");
        QCOMPARE(shown(), before);
        QTest::keyClick(box, Qt::Key_Tab);
        // The refresh is asynchronous, so the test polls for it.
        QTRY_VERIFY_LONG(shown() > before);

        // Policy 1 refreshes on each keystroke: "xy" gives at least two refreshes, and a Left
        // cursor move gives one more.
        Preferences(form)->SetRefreshPolicyIndex(1);
        before = shown();
        box->setFocus();
        QTest::keyClicks(box, "xy");
        QTRY_VERIFY_LONG(shown() >= before + 2);
        QTest::keyClick(box, Qt::Key_Left);
        QTRY_VERIFY_LONG(shown() >= before + 3);

        // Policy 2 refreshes only on Return or F5, and does so at once, so the exact counts are
        // compared without waiting.
        Preferences(form)->SetRefreshPolicyIndex(2);
        before = shown();
        QTest::keyClicks(box, "z");
        QCOMPARE(shown(), before);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shown(), before + 1);
        // F5 must still refresh while the toolbar's refresh button is disabled.
        Button(form, "RefreshBtn1")->setEnabled(false);
        QTRY_COMPARE_LONG(QApplication::activeWindow(), static_cast<QWidget*>(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(shown(), before + 2);
        // The text accumulates: "abc", then "xy" gives "abcxy", Left moves the cursor between x
        // and y, and "z" makes "abcxzy".
        QVERIFY(program.PaneText().contains("abcxzy"));
    }

    // With "When I press TAB", Tab out of a box refreshes on every entry page: the birthday
    // letter's Greeting page is its third.
    void tabRefreshesOnTheGreetingPage() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Preferences(form)->SetRefreshPolicyIndex(static_cast<int>(RefreshPolicy::OnTab));
        QVERIFY(program.WaitForNewest());
        QLineEdit* salutation = Box(form, 1301);
        // Finds the page that holds box 1301 instead of assuming its index.
        for (int page = 0; page < Pages(form)->count(); ++page)
            if (Pages(form)->widget(page)->isAncestorOf(salutation)) Pages(form)->setCurrentIndex(page);
        // Tab texts may carry '&' for a mnemonic, so it is removed before comparing.
        QCOMPARE(Pages(form)->tabText(Pages(form)->currentIndex()).remove('&'), QString("Greeting"));
        salutation->setFocus();
        // Ctrl+A selects the box's text, so the typing replaces it.
        QTest::keyClick(salutation, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(salutation, "Dearest Zora,");
        // Allows time for any refresh triggered by typing; the new text must still be absent from
        // the pane.
        QTest::qWait(300);
        QVERIFY(!program.PaneText().contains("Dearest Zora,"));
        QTest::keyClick(salutation, Qt::Key_Tab);
        // Focus must really leave the box; a Tab the box kept would not trigger the refresh.
        QVERIFY(!salutation->hasFocus());
        QTRY_VERIFY_LONG(program.PaneText().contains("Dearest Zora,"));
    }

    // Settings that name no site, or the placeholder as one, offer nothing to choose: the
    // keys that choose an entry leave the pane where it was.
    void theSitesPlaceholderIsNoAddressToOpen() {
        ProgramFixture program(true);
        QFile ini(program.dir.filePath("qlr.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray settings = ini.readAll();
        ini.close();
        // XL0 is set to the placeholder text itself, and left(4) cuts each of XL1 to XL4 to its
        // bare key, such as "XL1=", leaving an empty value.
        settings.replace("XL0=https://translate.google.com/", "XL0=<Web Translation Sites>");
        for (const char* site : {"XL1=https://www.deepl.com/translator", "XL2=https://www.bing.com/translator",
                                 "XL3=https://www.wordreference.com/", "XL4=https://www.linguee.com/"})
            settings.replace(site, QByteArray(site).left(4));
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(settings);
        ini.close();
        TForm1& form = *program.form1;
        form.Timer2Timer();
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        QVERIFY(program.WaitForNewest());
        const QUrl shown = Pane(form)->url();
        QComboBox* sites = TranslationSites(form);
        // Neither the placeholder nor the empty values become items.
        QCOMPARE(sites->count(), 0);
        sites->setFocus();
        // Down, Up and Return would choose and open an entry if one existed.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}) QTest::keyClick(sites, key);
        QTest::qWait(300);
        QCOMPARE(Pane(form)->url(), shown);
        QCOMPARE(sites->lineEdit()->placeholderText(), QString("<Web Translation Sites>"));
        // No message is shown either.
        QVERIFY(program.messages.empty());
    }

    void insertionMarksFollowTheCheckBoxButPrintingNeverShowsThem() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        // An emptied box is what gets an insertion mark in the preview.
        Box(form, 1101)->clear();
        form.RefreshPreview();
        QVERIFY(program.WaitForNewest());
        // The mark is a blue bar in the preview's HTML.
        QVERIFY(program.Evaluate("document.body.innerHTML").toString().contains("<font color=\"blue\">|</font>"));

        QString pdf = program.dir.filePath("letter.pdf");
        Box(form, 1101)->setText("Acme Printing Ltd");
        // The printable view must drop the marks.
        QVERIFY(Printing(form)->ShowPrintableLetter());
        QVERIFY(!program.Evaluate("document.body.innerHTML").toString().contains("<font color=\"blue\">|</font>"));
        QVERIFY(Printing(form)->SaveLetterAsPdf(pdf));
        QProcess text;
        // pdftotext extracts the PDF's text; if it cannot run, waitForFinished fails the test.
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(kWaitMs));
        QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains("Acme Printing Ltd"), qPrintable(printed));
        // No bar character reaches the printed text.
        QVERIFY(!printed.contains("|"));
    }

    void diagnosticsGridEditsShowAtTheNextRefresh() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        Preferences(form)->CBDiagnostic->setChecked(true);
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        // With the diagnostic box checked, loading a template shows form3.
        QVERIFY(program.form3->isVisible());
        QAbstractItemModel& model = *program.form3->ValueListEditor1->model();
        int row = -1;
        // Finds the grid row by its key, RecipientName; the last match wins.
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.index(i, 0).data().toString() == "RecipientName") row = i;
        QVERIFY(row >= 0);
        Box(form, 1201)->setText("from the grid");
        // Gives RecipientName the value 201 in the grid; after the refresh the pane shows the text
        // typed into box 1201.
        QVERIFY(model.setData(model.index(row, 1), "201", Qt::EditRole));
        form.RefreshPreview();
        QVERIFY(program.PaneText().contains("from the grid"));

        // BitBtn2 writes the grid into the template's companion .ini.
        program.form3->BitBtn2->click();
        QVERIFY(ReadAll(program.Template("ENThankYou.ini")).contains("RecipientName=201\r\n"));
        // A companion file that cannot be written: the Save button says so.
        QVERIFY(QFile::remove(program.Template("ENThankYou.ini")));
        // A folder with the companion's name makes the file impossible to create.
        QVERIFY(QDir().mkdir(program.Template("ENThankYou.ini")));
        program.form3->BitBtn2->click();
        QCOMPARE(program.messages.back().text, "Cannot create file " + program.Template("ENThankYou.ini"));
    }
};

int main(int argc, char** argv) {
    // The pane's URL scheme is registered before the QApplication exists and before any window is
    // built.
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    ServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "services_test.moc"
