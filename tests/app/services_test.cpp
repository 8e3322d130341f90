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

QLineEdit* Box(TForm1& form, int tag) {
    for (const EntryBox& box : form.AllEntryBoxes())
        if (box.tag == tag) return box.edit;
    return nullptr;
}

QStringList CatalogueFiles(TForm1& form) {
    QStringList files;
    for (int i = 0; i < form.TemplatesTab->LMDListBox1->topLevelItemCount(); ++i)
        files << form.TemplatesTab->LMDListBox1->topLevelItem(i)->text(0);
    return files;
}

} // namespace

class ServicesTest : public QObject {
    Q_OBJECT
private slots:
    void settingsSurviveARestart() {
        ProgramFixture program;
        {
            TForm1& form = *program.form1;
            form.Timer2Timer();
            form.LoadTemplate(program.Template("ENBirthday.htm"));
            Box(form, 1101)->setText("  Anna");
            form.EmailTab->PassEd->setText("s3cret; \"x\"");
            form.EmailTab->PortEd->setText("587");
            form.PreferencesTab->CBPips->setChecked(false);
            form.PreferencesTab->SetRefreshPolicy(1);
            form.SelectPageByProgram(6);
            QVERIFY(form.close());
        }
        QByteArray ini = ReadAll(program.dir.filePath("qlr.ini"));
        QVERIFY(ini.contains("[Email]\r\n"));
        QVERIFY(ini.contains("503=s3cret; \"x\"\r\n"));
        QVERIFY(ini.contains("Active=0\r\n"));
        QVERIFY(ini.contains("Number=1\r\n"));
        QVERIFY(ini.contains("1201=\r\n"));

        LaterRun later(program);
        TForm1& again = later.form;
        QCOMPARE(Box(again, 1101)->text(), QString("Anna"));
        QCOMPARE(again.EmailTab->PortEd->text(), QString("587"));
        QVERIFY(!again.PreferencesTab->CBPips->isChecked());
        QCOMPARE(again.PreferencesTab->RefreshPolicy(), 1);
        QCOMPARE(again.Pc->currentIndex(), 0);
        QCOMPARE(again.CurrentTemplate, program.Template("ENBirthday.htm"));
        QCOMPARE(again.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        QCOMPARE(again.XLCBox->count(), 5);
        QCOMPARE(again.XLCBox->currentText(), QString());
        QCOMPARE(again.XLCBox->placeholderText(), QString("<Web Translation Sites>"));
        QVERIFY(again.close());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("Number=2\r\n"));
    }

    void garbageSettingsGiveDefaults() {
        ProgramFixture program;
        WriteAll(program.dir.filePath("qlr.ini"),
                 "\x01\x02 garbage\r\n[Panel]\r\nActive=99\r\n[Panel]\r\nActive=1\r\n[Preferences]\r\nRefresh=-5\r\n"
                 "Pips=abc\r\n[Templates]\r\nListBoxData=a,b,,7000\r\n[Run]\r\nNumber=x\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        QCOMPARE(form.Pc->currentIndex(), 4);
        QCOMPARE(form.PreferencesTab->RefreshPolicy(), -1);
        QVERIFY(form.PreferencesTab->CBPips->isChecked());
        QCOMPARE(form.TemplatesTab->LMDListBox1->header()->sectionSize(0), 191);
        form.PreferencesTab->SetRefreshPolicy(7);
        QCOMPARE(form.PreferencesTab->RefreshPolicy(), 2);
        QVERIFY(form.close());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("Number=1\r\n"));
    }

    void catalogueRowsAreSortedStoredAndReloaded() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        for (const char* name : {"ENThankYou.htm", "ENBirthday.htm", "ENBirthday.htm", "ENBusiness.htm"}) {
            form.TemplatesTab->LMDFileOpenEdit1->ShowPath(program.Template(name));
            form.LoadTemplateBtnClick();
        }
        QCOMPARE(CatalogueFiles(form), QStringList({"ENBirthday.htm", "ENBusiness.htm", "ENThankYou.htm"}));
        QCOMPARE(form.TemplatesTab->LMDListBox1->currentItem()->text(0), QString("ENBirthday.htm"));
        quillory::ProfileFile settings(program.dir.filePath("qlr.ini").toStdString());
        QVERIFY(QString::fromStdString(settings.ReadString("Templates", "MRU2", ""))
                    .startsWith("ENThankYou.htm;Thank-you letter;"));

        // A double-click loads the row's file from the templates folder.
        form.TemplatesTab->LMDListBox1->setCurrentItem(form.TemplatesTab->LMDListBox1->topLevelItem(2));
        form.LMDListBox1DblClick();
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENThankYou.htm]"));

        // A row whose file is gone: the load reports it and the list stays usable.
        QFile::remove(program.Template("ENBusiness.htm"));
        QFile::remove(program.Template("ENBusiness.ini"));
        form.TemplatesTab->LMDListBox1->setCurrentItem(form.TemplatesTab->LMDListBox1->topLevelItem(1));
        form.LMDListBox1DblClick();
        QVERIFY(program.messages.back().text.contains("ENBusiness.ini"));
        QCOMPARE(CatalogueFiles(form).size(), 3);

        // The pop-up menu: removals reach the file only with the next stored catalogue.
        form.TemplatesTab->LMDListBox1->setCurrentItem(form.TemplatesTab->LMDListBox1->topLevelItem(1));
        form.TemplatesTab->ClearSelected1->trigger();
        QCOMPARE(CatalogueFiles(form), QStringList({"ENBirthday.htm", "ENThankYou.htm"}));
        form.TemplatesTab->ClearList1->trigger();
        QVERIFY(CatalogueFiles(form).isEmpty());
        QVERIFY(settings.ReadString("Templates", "MRU1", "") != "");
        form.TemplatesTab->LMDFileOpenEdit1->ShowPath(program.Template("ENBirthday.htm"));
        form.TemplatesTab->Load1->trigger();
        QCOMPARE(settings.ReadString("Templates", "MRU1", "none"), std::string("none"));
        QVERIFY(QString::fromStdString(settings.ReadString("Templates", "MRU0", "")).startsWith("ENBirthday.htm;"));
    }

    void printingWithoutAPrinterSaysSo() {
        ProgramFixture program;
        if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a printer");
        program.form1->LoadTemplate(program.Template("ENBusiness.htm"));
        program.form1->PrintBtn->trigger();
        QVERIFY(program.messages.back().text.startsWith("No printer is installed."));
    }

    void refreshFollowsThePolicy() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        QVERIFY(program.WaitForNewest());
        auto shown = [&] { return form.CppWebBrowser1->ShownSequence(); };

        QLineEdit* box = Box(form, 1103);
        form.PreferencesTab->SetRefreshPolicy(0);
        quint64 before = shown();
        box->setFocus();
        QTest::keyClicks(box, "abc");
        QCOMPARE(shown(), before);
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_VERIFY_LONG(shown() > before);

        form.PreferencesTab->SetRefreshPolicy(1);
        before = shown();
        box->setFocus();
        QTest::keyClicks(box, "xy");
        QTRY_VERIFY_LONG(shown() >= before + 2);
        QTest::keyClick(box, Qt::Key_Left);
        QTRY_VERIFY_LONG(shown() >= before + 3);

        form.PreferencesTab->SetRefreshPolicy(2);
        before = shown();
        QTest::keyClicks(box, "z");
        QCOMPARE(shown(), before);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shown(), before + 1);
        form.RefreshBtn1->setEnabled(false);
        QTRY_COMPARE_LONG(QApplication::activeWindow(), static_cast<QWidget*>(&form));
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(shown(), before + 2);
        QVERIFY(program.PaneText().contains("abcxzy"));
    }

    void insertionMarksFollowTheCheckBoxButPrintingNeverShowsThem() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBusiness.htm"));
        Box(form, 1101)->clear();
        form.RefreshPreview();
        QVERIFY(program.WaitForNewest());
        QVERIFY(program.Evaluate("document.body.innerHTML").toString().contains("<font color=\"blue\">|</font>"));

        QString pdf = program.dir.filePath("letter.pdf");
        Box(form, 1101)->setText("Acme Printing Ltd");
        QVERIFY(form.ShowPrintableLetter());
        QVERIFY(!program.Evaluate("document.body.innerHTML").toString().contains("<font color=\"blue\">|</font>"));
        QVERIFY(form.SaveLetterAsPdf(pdf));
        QProcess text;
        text.start("pdftotext", {pdf, "-"});
        QVERIFY(text.waitForFinished(kWaitMs));
        QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains("Acme Printing Ltd"), qPrintable(printed));
        QVERIFY(!printed.contains("|"));
    }

    void diagnosticsGridEditsShowAtTheNextRefresh() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.PreferencesTab->CBDiagnostic->setChecked(true);
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        QVERIFY(program.form3->isVisible());
        SubstitutionModel& model = program.form3->Substitutions();
        int row = -1;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.index(i, 0).data().toString() == "RecipientName") row = i;
        QVERIFY(row >= 0);
        Box(form, 1201)->setText("from the grid");
        QVERIFY(model.setData(model.index(row, 1), "201", Qt::EditRole));
        form.RefreshPreview();
        QVERIFY(program.PaneText().contains("from the grid"));

        program.form3->BitBtn2Click();
        QVERIFY(ReadAll(program.Template("ENThankYou.ini")).contains("RecipientName=201\r\n"));
        program.form3->SetCompanionFile(QString());
        program.form3->BitBtn2Click();
        QCOMPARE(program.messages.back().text, QString("Cannot create file "));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    ServicesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "services_test.moc"
