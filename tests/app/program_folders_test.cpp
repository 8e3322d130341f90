// Where the program keeps its files, decided from the folder its executable lies in.
// (Running as root, every folder is writable: a read-only program folder is covered by
// the installed-program end-to-end test, which runs as an ordinary user.)
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/program_folders.h"

class ProgramFoldersTest : public QObject {
    Q_OBJECT
private slots:
    // Each row names the folders made under the temporary root, the folder the executable lies in,
    // and the expected installed flag and delivered folder; for example, program usr/bin beside
    // usr/share/quillory/help counts as installed, with usr/share/quillory delivered, while bin
    // beside bin/templates stays portable.
    void DecidesFromTheProgramFolder_data() {
        QTest::addColumn<QString>("layout");  // folders made under the temporary root
        QTest::addColumn<QString>("program"); // the executable's folder
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("delivered");
        QTest::newRow("portable copy") << "app/templates app/help" << "app" << false << "app";
        QTest::newRow("portable beside an unrelated share") << "bin/templates share/quillory/help" << "bin" << false << "bin";
        QTest::newRow("installed, even where it may write (root)") << "usr/bin usr/share/quillory/help" << "usr/bin"
                                                                 << true << "usr/share/quillory";
        QTest::newRow("a bare program stays portable") << "bare" << "bare" << false << "bare";
    }
    void DecidesFromTheProgramFolder() {
        QFETCH(QString, layout);
        QFETCH(QString, program);
        QFETCH(bool, installed);
        QFETCH(QString, delivered);
        QTemporaryDir root;
        // mkpath creates every intermediate folder, so one entry such as usr/share/quillory/help
        // also makes usr and usr/share.
        for (const QString& folder : layout.split(' ')) QVERIFY(QDir(root.path()).mkpath(folder));
        // HOME points into the temporary root and the XDG variables are cleared so that the
        // expected paths fall back to HOME/.local/share, HOME/.config and HOME/.cache, and not to
        // the runner's own environment.
        qputenv("HOME", root.filePath("home").toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");

        // The program folder is passed with a trailing slash here and without one in
        // FollowsTheXdgVariables, so both forms are exercised.
        ProgramFolders folders = ProgramFolders::ForProgramIn(root.filePath(program) + '/');
        QCOMPARE(folders.installed, installed);
        QCOMPARE(folders.delivered, root.filePath(delivered));
        if (installed) {
            QCOMPARE(folders.data, root.filePath("home/.local/share/quillory"));
            QCOMPARE(folders.settingsFile, root.filePath("home/.config/quillory/qlr.ini"));
            QCOMPARE(folders.mailLetterFile, root.filePath("home/.cache/quillory/temp0001.htm"));
        } else {
            // A portable program keeps its data, its settings file and its mail letter file in the
            // program folder itself.
            QCOMPARE(folders.data, root.filePath(program));
            QCOMPARE(folders.settingsFile, root.filePath(program + "/qlr.ini"));
            QCOMPARE(folders.mailLetterFile, root.filePath(program + "/temp0001.htm"));
        }
    }

    // XDG variables are used when they hold absolute paths and ignored otherwise.
    void FollowsTheXdgVariables() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/share/quillory/help"));
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        qputenv("HOME", root.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
        // A relative XDG_CONFIG_HOME is ignored, so the settings fall back to HOME/.config.
        qputenv("XDG_CONFIG_HOME", "relative/config");
        // The trailing slash must not double up: the expected mail letter path is still
        // cache/quillory/temp0001.htm.
        qputenv("XDG_CACHE_HOME", root.filePath("cache/").toUtf8());
        ProgramFolders folders = ProgramFolders::ForProgramIn(root.filePath("usr/bin"));
        QCOMPARE(folders.data, root.filePath("data/quillory"));
        QCOMPARE(folders.settingsFile, root.filePath("home/.config/quillory/qlr.ini"));
        QCOMPARE(folders.mailLetterFile, root.filePath("cache/quillory/temp0001.htm"));
    }
};

QTEST_GUILESS_MAIN(ProgramFoldersTest)
#include "program_folders_test.moc"
