// qlr.ini and the companion files as the person keeps them: an old Windows-1252
// settings file over many runs, a linked or read-only file, a new one.
#include <QApplication>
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
#include "ui/file_chooser.h"
#include "app/templates_page.h"
#include "program_fixture.h"

namespace {

QByteArray WithoutRunNumber(QByteArray ini) {
    qsizetype at = ini.indexOf("Number=");
    return at < 0 ? ini : ini.left(at) + ini.mid(ini.indexOf('\n', at));
}

mode_t ModeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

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
    box->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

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
        Pages(form)->setCurrentIndex(3);
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QCOMPARE(CatalogueNames(form).size(), 2);
        QVERIFY(ReadAll(ini).contains("\r\nMRU0=" + kBirthdayRow + "\r\nMRU1=" + kSpanishRow + "\r\n"));
        QVERIFY(form.close());

        QByteArray first = ReadAll(ini);
        for (const QByteArray& line : original.split('\n'))
            if (!line.startsWith("[")) QVERIFY2(first.contains(line + '\n'), line.constData());
        for (int run = 2; run <= 3; ++run) {
            LaterRun later(program.dir.path());
            QCOMPARE(Box(later.form, 1102)->text(), QString("Calle Mañana 3"));
            QCOMPARE(CatalogueNames(later.form).size(), 2);
            QVERIFY(later.form.close());
            QCOMPARE(WithoutRunNumber(ReadAll(ini)), WithoutRunNumber(first));
        }
    }

    // € and œ exist in Windows-1252; a character it lacks turns the file into UTF-8 once.
    void aCharacterTheCharsetLacksConvertsTheFileOnce() {
        ProgramFixture program;
        const QString ini = program.dir.filePath("qlr.ini");
        WriteAll(ini, "[Fields]\r\n1101=Jos\xE9\r\n[Templates]\r\nMRU0=" + kSpanishRow + "\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        Pages(form)->setCurrentIndex(0);
        Type(Box(form, 1103), "5 € œuvre");
        QVERIFY(form.close());
        QVERIFY(ReadAll(ini).contains("\r\n1103=5 \x80 \x9Cuvre\r\n"));
        QVERIFY(ReadAll(ini).contains("\r\n1101=Jos\xE9\r\n"));

        {
            LaterRun later(program.dir.path());
            Pages(later.form)->setCurrentIndex(0);
            Type(Box(later.form, 1104), "Łódź");
            QVERIFY(later.form.close());
        }
        QByteArray converted = ReadAll(ini);
        QVERIFY(converted.contains("\r\n1101=José\r\n"));
        QVERIFY(converted.contains("\r\n1103=5 € œuvre\r\n"));
        QVERIFY(converted.contains("\r\n1104=Łódź\r\n"));
        QVERIFY(converted.contains("\r\nMRU0=" + QString::fromLatin1(kSpanishRow).toUtf8() + "\r\n"));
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
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QVERIFY(QFile::link(target, program.dir.filePath("qlr.ini")));
        program.form1->Timer2Timer();
        QVERIFY(program.form1->close());
        QVERIFY(QFileInfo(program.dir.filePath("qlr.ini")).isSymLink());
        QVERIFY(ReadAll(target).contains("Number=7\r\n"));
        QCOMPARE(ModeOf(target), mode_t(0640));

        QFile::remove(program.dir.filePath("qlr.ini"));
        LaterRun later(program.dir.path());
        QVERIFY(later.form.close());
        QCOMPARE(ModeOf(program.dir.filePath("qlr.ini")), mode_t(0600));  // it holds the server login
    }

    void theFirstSettingsFileOfAnInstalledCopyIsPrivate() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        QVERIFY(QDir(root.path()).mkpath("usr/share/quillory/help"));
        WriteAll(root.filePath("usr/share/quillory/qlr.ini"), "[Panel]\r\nActive=0\r\n");
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", root.filePath("home").toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
        ProgramFolders folders = ProgramFolders::ForProgramIn(root.filePath("usr/bin"));
        QVERIFY(folders.CopyDeliveredFiles().isEmpty());
        qputenv("HOME", home);
        QCOMPARE(ReadAll(folders.settingsFile), QByteArray("[Panel]\r\nActive=0\r\n"));
        QCOMPARE(ModeOf(folders.settingsFile), mode_t(0600));
    }

    void readOnlyFilesAreNotReplaced() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        const QString ini = program.dir.filePath("qlr.ini");
        WriteAll(ini, "[Run]\r\nNumber=6\r\n");
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Pages(form)->setCurrentIndex(3);
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBirthday.htm"));
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QVERIFY(!program.messages.empty());
        QCOMPARE(program.messages.back().text, "Unable to write to " + ini);
        QCOMPARE(ReadAll(ini), QByteArray("[Run]\r\nNumber=6\r\n"));

        // A read-only companion file keeps its bytes, and the next template still loads.
        const QString companion = program.Template("ENBirthday.ini");
        const QByteArray captions = ReadAll(companion);
        QFile::setPermissions(companion, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Templates(form)->LMDFileOpenEdit1->ShowPath(program.Template("ENBusiness.htm"));
        QTest::mouseClick(Templates(form)->LoadTemplateBtn, Qt::LeftButton);
        QVERIFY(program.messages.size() >= 2);
        QCOMPARE(program.messages[program.messages.size() - 2].text,
                 "Unable to write to " + companion + "\nThe entries typed for that template were not saved.");
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENBusiness.htm]"));
        QCOMPARE(ReadAll(companion), captions);
    }
};

QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
