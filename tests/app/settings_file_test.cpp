// qlr.ini and the companion files as the person keeps them: an old Windows-1252
// settings file over many runs, a linked or read-only file, a new one.
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QStatusBar>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

#include "app/email_page.h"
#include "app/program_folders.h"
#include "app/settings_keeper.h"
#include "engine/profile_file.h"
#include "ui/file_dialogs.h"
#include "ui/text_codec.h"
#include "ui/file_chooser.h"
#include "app/templates_page.h"
#include "program_fixture.h"

namespace {

// Cuts the first "Number=" line so that files from successive runs compare equal apart from the
// run counter. It keeps the '\n' that ended the line: "a\r\nNumber=3\r\nb" becomes "a\r\n\nb".
// Input with no "Number=" comes back unchanged.
QByteArray WithoutRunNumber(QByteArray ini) {
    qsizetype at = ini.indexOf("Number=");
    return at < 0 ? ini : ini.left(at) + ini.mid(ini.indexOf('\n', at));
}

// Returns the permission bits only; 07777 masks out the file-type bits. stat follows symbolic
// links, so a link reports its target's mode. If stat fails, the zeroed struct gives 0.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Reads column 1, the title, of each top-level catalogue row in display order.
QStringList CatalogueNames(TForm1& form) {
    QStringList names;
    for (int i = 0; i < Templates(form)->LMDListBox1->topLevelItemCount(); ++i)
        names << Templates(form)->LMDListBox1->topLevelItem(i)->text(1);
    return names;
}

// Typed into a box as a person would, replacing its text. Each character comes as a
// key event carrying its text, as a keyboard layout or compose key delivers "€" or "Ł".
void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    // Selecting everything first makes the typed text replace what the box held.
    box->selectAll();
    for (QChar c : text) {
        // Key_unknown with a text makes the box insert the character from the event's text alone.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

// A stored catalogue row in file;title;description form, kept as single-byte Windows-1252 text.
const QByteArray kBirthdayRow = "ENBirthday.htm;Birthday letter;A cheerful birthday letter \x97 cake, balloons, a "
                                "flower and a heart";
const QByteArray kSpanishRow = "SPBirthday.htm;Carta de cumplea\xF1os;Una alegre carta de cumplea\xF1os con tarta, "
                               "globos, una flor y un coraz\xF3n";

} // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT
private slots:
    // The file of an older version, in Windows-1252, over three closes and starts.
    void anOldWindows1252FileKeepsItsBytesRunAfterRun() {
        ProgramFixture program;
        const QString ini = program.dir.filePath("qlr.ini");
        // The string is split after \xF1 because the following "a" is a hex digit and would
        // otherwise join the escape.
        const QByteArray original = "[Fields]\r\n1101=Jos\xE9\r\n1102=Calle Ma\xF1" "ana 3\r\n[Email]\r\n508=Felicitaci\xF3n\r\n"
                                    "[Templates]\r\nlast=" + program.Template("ENBirthday.htm").toUtf8() +
                                    "\r\nMRU0=" + kBirthdayRow + "\r\nMRU1=" + kSpanishRow +
                                    "\r\n[WEB]\r\nXL0=https://traducci\xF3n.example/\r\n";
        WriteAll(ini, original);

        TForm1& form = *program.form1;
        form.Timer2Timer();
        QCOMPARE(Box(form, 1101)->text(), QString("José"));
        QCOMPARE(Email(form)->SubjectEd->text(), QString("Felicitación"));
        QCOMPARE(TranslationSites(form)->itemText(0), QString("https://traducción.example/"));
        // The loaded template finds its stored row instead of adding a second one.
        QCOMPARE(CatalogueNames(form), QStringList({"Birthday letter", "Carta de cumpleaños"}));
        // The load button is clicked while the template named by "last" is loaded, which must
        // match its stored row.
        Pages(form)->setCurrentIndex(3);
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QCOMPARE(CatalogueNames(form).size(), 2);
        // The stored rows keep their single-byte bytes instead of being re-encoded.
        QVERIFY(ReadAll(ini).contains("\r\nMRU0=" + kBirthdayRow + "\r\nMRU1=" + kSpanishRow + "\r\n"));
        QVERIFY(form.close());

        QByteArray first = ReadAll(ini);
        // Each non-header line of the original must survive byte for byte; section header lines
        // are not checked.
        for (const QByteArray& line : original.split('\n'))
            if (!line.startsWith("[")) QVERIFY2(first.contains(line + '\n'), line.constData());
        // Runs 2 and 3 must each leave the file exactly as the first close wrote it, apart from
        // the run number.
        for (int run = 2; run <= 3; ++run) {
            LaterRun later(program.dir.path());
            QCOMPARE(Box(later.form, 1102)->text(), QString("Calle Mañana 3"));
            QCOMPARE(CatalogueNames(later.form).size(), 2);
            QVERIFY(later.form.close());
            QCOMPARE(WithoutRunNumber(ReadAll(ini)), WithoutRunNumber(first));
        }
    }

    // A window closed in the moment before its start-up sequence shows the settings
    // leaves them as they are, instead of writing its empty boxes over them.
    void aCloseBeforeTheStartUpSequenceKeepsTheSettings() {
        ProgramFixture program(true);
        const QString ini = program.dir.filePath("qlr.ini");
        const QByteArray before = ReadAll(ini);
        // Timer2 is pending, so the close below comes before the start-up step has filled the
        // boxes from the settings.
        Find<QTimer>(*program.form1, "Timer2")->start(2000);  // as at a real start
        QVERIFY(program.form1->close());
        // The file is byte for byte unchanged.
        QCOMPARE(ReadAll(ini), before);
        LaterRun later(program);
        // The last template recorded before this run still comes back.
        QCOMPARE(later.form.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
    }

    // € and œ exist in Windows-1252; a character it lacks turns the file into UTF-8 once.
    void aCharacterTheCharsetLacksConvertsTheFileOnce() {
        ProgramFixture program;
        const QString ini = program.dir.filePath("qlr.ini");
        WriteAll(ini, "[Fields]\r\n1101=Jos\xE9\r\n[Templates]\r\nMRU0=" + kSpanishRow + "\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        Pages(form)->setCurrentIndex(0);
        // Both characters exist in Windows-1252, so the file stays in that charset.
        Type(Box(form, 1103), "5 € œuvre");
        QVERIFY(form.close());
        // Each new character is written as a single byte, and the untouched 1101 line keeps its
        // byte.
        QVERIFY(ReadAll(ini).contains("\r\n1103=5 \x80 \x9Cuvre\r\n"));
        QVERIFY(ReadAll(ini).contains("\r\n1101=Jos\xE9\r\n"));

        {
            LaterRun later(program.dir.path());
            Pages(later.form)->setCurrentIndex(0);
            // Ł is not in Windows-1252, so this close must convert the file.
            Type(Box(later.form, 1104), "Łódź");
            QVERIFY(later.form.close());
        }
        // After conversion every line is UTF-8, including the old ones and the MRU row.
        QByteArray converted = ReadAll(ini);
        QVERIFY(converted.contains("\r\n1101=José\r\n"));
        QVERIFY(converted.contains("\r\n1103=5 € œuvre\r\n"));
        QVERIFY(converted.contains("\r\n1104=Łódź\r\n"));
        // fromLatin1 reads each byte of the row as one character, and toUtf8 gives the form the
        // row should now have.
        QVERIFY(converted.contains("\r\nMRU0=" + QString::fromLatin1(kSpanishRow).toUtf8() + "\r\n"));
        // Two more runs must leave the converted file as it is, apart from the run number: the
        // conversion happens only once.
        for (int run = 0; run < 2; ++run) {
            LaterRun later(program.dir.path());
            QCOMPARE(Box(later.form, 1104)->text(), QString("Łódź"));
            QCOMPARE(CatalogueNames(later.form).first(), QString("Carta de cumpleaños"));
            QVERIFY(later.form.close());
            QCOMPARE(WithoutRunNumber(ReadAll(ini)), WithoutRunNumber(converted));
        }
    }

    void aLinkedSettingsFileStaysALinkAndANewOneIsPrivate() {
        ProgramFixture program;
        QVERIFY(QDir(program.dir.path()).mkdir("elsewhere"));
        const QString target = program.dir.filePath("elsewhere/qlr.ini");
        WriteAll(target, "[Run]\r\nNumber=6\r\n");
        // The target gets mode 0640 and Number=6 before the link to it is made.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QVERIFY(QFile::link(target, program.dir.filePath("qlr.ini")));
        program.form1->Timer2Timer();
        QVERIFY(program.form1->close());
        // The close must write through the link instead of replacing it with a regular file.
        QVERIFY(QFileInfo(program.dir.filePath("qlr.ini")).isSymLink());
        QVERIFY(ReadAll(target).contains("Number=7\r\n"));
        // The target keeps its own mode after being rewritten.
        QCOMPARE(ModeOf(target), mode_t(0640));

        QFile::remove(program.dir.filePath("qlr.ini"));
        LaterRun later(program.dir.path());
        QVERIFY(later.form.close());
        QCOMPARE(ModeOf(program.dir.filePath("qlr.ini")), mode_t(0600));  // it holds the server login
    }

    void theFirstSettingsFileOfAnInstalledCopyIsPrivate() {
        // Builds an installed layout under a temporary root: a bin folder beside share/quillory,
        // which holds the delivered qlr.ini.
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        QVERIFY(QDir(root.path()).mkpath("usr/share/quillory/help"));
        WriteAll(root.filePath("usr/share/quillory/qlr.ini"), "[Panel]\r\nActive=0\r\n");
        const QByteArray home = qgetenv("HOME");
        // HOME points into the temporary root and the XDG variables are unset, so the per-user
        // folders are derived from HOME.
        qputenv("HOME", root.filePath("home").toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        ProgramFolders folders = ProgramFolders::ForProgramIn(root.filePath("usr/bin"));
        // An empty list is expected from the copy.
        QVERIFY(folders.CopyDeliveredFiles().isEmpty());
        // HOME is restored before the checks below.
        qputenv("HOME", home);
        // The copy is byte for byte the delivered file, and its mode is 0600.
        QCOMPARE(ReadAll(folders.settingsFile), QByteArray("[Panel]\r\nActive=0\r\n"));
        QCOMPARE(ModeOf(folders.settingsFile), mode_t(0600));
    }

    // A clean close keeps the boxes of every page for the template they were typed for
    // (the Greeting page used to come back as the template's own texts), and the
    // choices of the Email and Preferences pages.
    void aCleanCloseBringsBackWhatWasTypedOnEveryPage() {
        ProgramFixture program(true);
        TForm1& form = *program.form1;
        form.Timer2Timer();
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBirthday.htm]"));
        const QString listing = program.dir.filePath("db/sample.rcl");
        struct Typed {
            QString page;
            int tag;
            QString text;
        };
        const std::vector<Typed> birthday = {{"Addresses", 1101, "Zoë Brandt"}, {"Greeting", 1301, "Dearest Zoë,"},
                                             {"Greeting", 1303, "Kasia"}};
        const std::vector<Typed> business = {{"Company", 1201, "Brandt & Söhne"}, {"Closing", 1302, "Yours, K."}};
        auto typeInto = [&](const std::vector<Typed>& boxes) {
            for (const Typed& box : boxes) {
                // Goes to the page that holds each box and checks that page's tab text before
                // typing.
                Pages(form)->setCurrentIndex(Pages(form)->indexOf(Box(form, box.tag)->parentWidget()));
                QCOMPARE(Pages(form)->tabText(Pages(form)->currentIndex()), box.page);
                Type(Box(form, box.tag), box.text);
            }
        };
        typeInto(birthday);
        // Switching templates must keep the birthday texts for ENBirthday.htm.
        LoadWithButton(form, program.Template("ENBusiness.htm"));
        typeInto(business);
        Pages(form)->setCurrentWidget(Email(form));
        Type(Email(form)->SubjectEd, "Für dich");
        QTest::mouseClick(Email(form)->UseRecipientList, Qt::LeftButton);
        // The responder makes the file dialog return the listing without showing; the empty
        // responder set afterwards ends that.
        FileDialogs::SetResponder([listing](const QString&, const QString&) { return listing; });
        Email(form)->RecipListEd->BrowseButton()->click();
        FileDialogs::SetResponder({});
        Pages(form)->setCurrentWidget(Preferences(form));
        Type(Preferences(form)->PacingEd, "12");
        QTest::mouseClick(Preferences(form)->CBKeepConnection, Qt::LeftButton);
        QVERIFY(form.close());
        QVERIFY(program.messages.empty());

        LaterRun later(program);
        QCOMPARE(later.form.windowTitle(), QString("Quillory Template [ENBusiness.htm]"));
        for (const Typed& box : business) QCOMPARE(Box(later.form, box.tag)->text(), box.text);
        QCOMPARE(Box(later.form, 1101)->text(), QString("Zoë Brandt"));
        QCOMPARE(Email(later.form)->SubjectEd->text(), QString("Für dich"));
        QVERIFY(Email(later.form)->UseRecipientList->isChecked());
        QCOMPARE(Email(later.form)->RecipListEd->FileName(), listing);
        // The To box is disabled because the recipient list is chosen.
        QVERIFY(!Email(later.form)->ToEd->isEnabled());
        QCOMPARE(Preferences(later.form)->PacingEd->text(), QString("12"));
        QVERIFY(Preferences(later.form)->CBKeepConnection->isChecked());
        // The later run opens on the page that was current at the close.
        QCOMPARE(Pages(later.form)->currentWidget(), static_cast<QWidget*>(Preferences(later.form)));
        // Loading the birthday template again brings back the texts typed for it, Greeting boxes
        // included.
        LoadWithButton(later.form, program.Template("ENBirthday.htm"));
        for (const Typed& box : birthday) QCOMPARE(Box(later.form, box.tag)->text(), box.text);
    }

    // Each language variant keeps its own texts, so the next start shows the variant the
    // person typed into, not the English one with the template's texts.
    void theChosenLanguageComesBackWithItsTexts() {
        ProgramFixture program(true);
        program.form1->Timer2Timer();
        // EspanSB switches to the Spanish variant, SPBirthday.htm.
        Button(*program.form1, "EspanSB")->click();
        QCOMPARE(program.form1->windowTitle(), QString("Quillory Template [SPBirthday.htm]"));
        Pages(*program.form1)->setCurrentIndex(2);
        Type(Box(*program.form1, 1301), "Querida Zoë,");
        QVERIFY(program.form1->close());

        LaterRun later(program);
        QCOMPARE(later.form.windowTitle(), QString("Quillory Template [SPBirthday.htm]"));
        // The language button's state comes back along with the variant and its typed text.
        QVERIFY(Button(later.form, "EspanSB")->isChecked());
        QCOMPARE(Box(later.form, 1301)->text(), QString("Querida Zoë,"));
    }

    // The folder of the settings file goes away while the person types (a removable or
    // network folder): the status text says so once, with the file and why, no box
    // interrupts the typing, nothing typed leaves the boxes, and once the folder is back
    // the next change saves it all.
    void anUnwritableSettingsFolderIsSaidOnceAndNothingTypedIsLost() {
        ProgramFixture program;
        const QString folder = program.dir.filePath("settings");
        QVERIFY(QDir().mkpath(folder));
        WriteAll(folder + "/qlr.ini", "[Templates]\r\nlast=templates/ENBirthday.htm\r\n");
        // qlr.ini is a link into the folder, so moving the folder away after start-up leaves the
        // link dangling.
        QVERIFY(QFile::link(folder + "/qlr.ini", program.dir.filePath("qlr.ini")));
        TForm1& form = *program.form1;
        form.Timer2Timer();
        QVERIFY(QDir().rename(folder, folder + "-away"));

        QStatusBar* bar = form.statusBar();
        QStringList said;
        // Collects each non-empty status message, so repeats of the problem can be counted.
        QObject::connect(bar, &QStatusBar::messageChanged, [&said](const QString& text) {
            if (!text.isEmpty()) said << text;
        });
        Pages(form)->setCurrentIndex(0);
        Type(Box(form, 1101), "Zoë");
        // Waits past the longest save delay, so each change has tried to save before the next one.
        QTest::qWait(SettingsKeeper::kLongestWaitMs + 500);
        Pages(form)->setCurrentIndex(2);
        Type(Box(form, 1301), "Dearest Zoë,");
        QTest::qWait(SettingsKeeper::kLongestWaitMs + 500);
        const QString problem = "Not saved: " + program.dir.filePath("qlr.ini") + " cannot be written: its folder " +
                                folder + " is missing.";
        // Two failed saves produce only one message.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].startsWith(problem), qPrintable(said[0]));
        QVERIFY(said[0].endsWith("tries again at your next change and when it closes."));
        QCOMPARE(bar->currentMessage(), said[0]);
        // No message box interrupted the typing.
        QVERIFY(program.messages.empty());
        QCOMPARE(Box(form, 1101)->text(), QString("Zoë"));
        QCOMPARE(Box(form, 1301)->text(), QString("Dearest Zoë,"));

        // With the folder back, the next change saves everything typed so far.
        QVERIFY(QDir().rename(folder + "-away", folder));
        Type(Box(form, 1302), "Love,");
        QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), QString("Your changes are saved again."), kWaitMs);
        // Reads the file through the folder's own path rather than through the link.
        const quillory::ProfileDocument kept = quillory::ProfileFile(LocalPath(folder + "/qlr.ini")).Read();
        QCOMPARE(kept.ReadText("Fields", "1101", ""), std::string("Zoë"));
        QCOMPARE(kept.ReadText("Fields", "1301", ""), std::string("Dearest Zoë,"));
        QCOMPARE(kept.ReadText("Fields", "1302", ""), std::string("Love,"));
        QVERIFY(form.close());
        QVERIFY(program.messages.empty());
    }

    void readOnlyFilesAreNotReplaced() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        const QString ini = program.dir.filePath("qlr.ini");
        WriteAll(ini, "[Run]\r\nNumber=6\r\n");
        // The settings file is read-only for everyone.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Pages(form)->setCurrentIndex(3);
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBirthday.htm"));
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QVERIFY(!program.messages.empty());
        // The failure is reported, and the file's bytes stay as they were.
        QCOMPARE(program.messages.back().text, "Unable to write to " + ini);
        QCOMPARE(ReadAll(ini), QByteArray("[Run]\r\nNumber=6\r\n"));

        // A read-only companion file keeps its bytes, and the next template still loads.
        const QString companion = program.Template("ENBirthday.ini");
        const QByteArray captions = ReadAll(companion);
        // The companion file is made read-only, too.
        QFile::setPermissions(companion, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBusiness.htm"));
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QVERIFY(program.messages.size() >= 2);
        // The second-to-last message is checked, so one more message follows it.
        QCOMPARE(program.messages[program.messages.size() - 2].text,
                 "Unable to write to " + companion + "\nThe entries typed for that template were not saved.");
        // The new template still loads, and the companion's bytes stay unchanged.
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBusiness.htm]"));
        QCOMPARE(ReadAll(companion), captions);
    }
};

QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
