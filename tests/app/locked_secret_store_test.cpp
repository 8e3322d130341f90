// A secret store that is there but locked, on a desktop whose unlock prompt cannot show:
// the program must neither wait for it nor lose the password the settings file holds.
// Runs on a session bus of its own (see CMakeLists.txt), apart from the test of an
// unlocked store, since the program keeps its session with the first store that answered.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "app/email_page.h"
#include "program_fixture.h"
#include "secret_store.h"
#include "smtp_server.h"

class LockedSecretStoreTest : public QObject {
    Q_OBJECT
private slots:
    void aLockedStoreNeitherHoldsTheLetterUpNorLosesThePassword() {
        SecretStore store(SecretStore::Keyring::Locked);
        QVERIFY(SecretStore::Answers());
        SmtpServer server({"--auth", "kate:right"});
        ProgramFixture program;
        const QString settings = program.dir.filePath("qlr.ini");
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Templates]\r\nlast=templates/ENThankYou.htm\r\n[Email]\r\n501=127.0.0.1\r\n502=kate\r\n503=right\r\n"
                       "504=" + server.Port().toLatin1() + "\r\n505=kate@example.org\r\n506=ann@example.org\r\n");
        }
        QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        TForm1& form = *program.form1;
        QSignalSpy notices(form.statusBar(), &QStatusBar::messageChanged);
        form.Timer2Timer();
        QVERIFY(program.PaneText().contains("Thank"));
        QCOMPARE(Email(form)->PassEd->text(), QString("right"));
        QCOMPARE(QFile::permissions(settings) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // The store that gives no answer counts as absent, said once in the status bar.
        QTRY_VERIFY_LONG(form.statusBar()->currentMessage().contains("qlr.ini"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 1);
        QVERIFY(form.close());
        QVERIFY(ReadAll(settings).contains("503=right\r\n"));
        QCOMPARE(QFile::permissions(settings) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        int told = 0;
        for (const QList<QVariant>& notice : notices) told += notice.at(0).toString().contains("qlr.ini");
        QCOMPARE(told, 1);
        QVERIFY(program.messages.empty());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    LockedSecretStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "locked_secret_store_test.moc"
