// The mail password in the desktop's secret store. The test runs on a session bus of its
// own (see CMakeLists.txt) where it starts a real secret store, gnome-keyring, when it
// wants one.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "app/email_page.h"
#include "program_fixture.h"
#include "smtp_server.h"

namespace {

// gnome-keyring on the test's bus, with its keyrings in a temporary home and its login
// keyring unlocked by an empty password.
class SecretStore {
public:
    SecretStore() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QDir(home_.path()).mkdir("run");
        QFile::setPermissions(home_.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("HOME", home_.path());
        environment.insert("XDG_DATA_HOME", home_.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", home_.filePath("run"));
        daemon_.setProcessEnvironment(environment);
        daemon_.start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        daemon_.write("\n");
        daemon_.closeWriteChannel();
        QDeadlineTimer deadline(kWaitMs);
        while (!Answers() && !deadline.hasExpired() && daemon_.state() != QProcess::NotRunning) QTest::qWait(50);
    }
    ~SecretStore() {
        daemon_.terminate();
        if (!daemon_.waitForFinished(kWaitMs)) daemon_.kill();
    }
    static bool Answers() {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.secrets");
    }

private:
    QTemporaryDir home_;
    QProcess daemon_;
};

void WriteSettings(ProgramFixture& program, const QByteArray& email) {
    QFile file(program.dir.filePath("qlr.ini"));
    if (file.open(QIODevice::WriteOnly)) file.write("[Templates]\r\nlast=templates/ENThankYou.htm\r\n[Email]\r\n" + email);
}

} // namespace

class MailPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void withoutAStoreThePasswordStaysInTheFileAndThePersonIsToldOnce() {
        QVERIFY(!SecretStore::Answers());
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n503=right\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        QCOMPARE(Email(form)->PassEd->text(), QString("right"));
        QTest::keyClicks(Email(form)->PassEd, "!");
        QVERIFY(form.close());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("503=right!\r\n"));
        int told = 0;
        for (const ShownMessage& message : program.messages) told += message.text.contains("qlr.ini");
        QCOMPARE(told, 1);
        QCOMPARE(program.messages.back().caption, QString("Warning"));
    }

    void thePasswordMovesIntoTheStoreAndSendingStillLogsIn() {
        SecretStore store;
        QVERIFY(SecretStore::Answers());
        SmtpServer server({"--auth", "kate:right"});
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n503=right\r\n504=" + server.Port().toLatin1() +
                                   "\r\n505=kate@example.org\r\n506=ann@example.org\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        // Moved at the start, before anything else could copy the file.
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("right"));
        QCOMPARE(Email(form)->PassEd->text(), QString("right"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 1);
        QVERIFY(form.close());
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("right"));
        QVERIFY(program.messages.empty());

        {
            LaterRun later(program);
            QCOMPARE(Email(later.form)->PassEd->text(), QString("right"));
            QVERIFY(SendAndWait(later.form));
            QCOMPARE(server.Received().size(), 2);
            Email(later.form)->PassEd->clear();
            QTest::keyClicks(Email(later.form)->PassEd, "changed");
            QVERIFY(later.form.close());
        }
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("changed"));
        // The password belongs to its server and user name: another user has none.
        {
            LaterRun later(program);
            QCOMPARE(Email(later.form)->PassEd->text(), QString("changed"));
            Email(later.form)->UserEd->setText("ben");
            Email(later.form)->PassEd->clear();
            QVERIFY(later.form.close());
        }
        {
            LaterRun later(program);
            QCOMPARE(Email(later.form)->PassEd->text(), QString());
            Email(later.form)->UserEd->setText("kate");
            QVERIFY(later.form.close());
        }
        // Emptying the box forgets the password.
        {
            LaterRun later(program);
            QCOMPARE(Email(later.form)->PassEd->text(), QString("changed"));
            Email(later.form)->PassEd->selectAll();
            QTest::keyClick(Email(later.form)->PassEd, Qt::Key_Delete);
            QVERIFY(later.form.close());
        }
        LaterRun last(program);
        QCOMPARE(Email(last.form)->PassEd->text(), QString());
        QVERIFY(program.messages.empty());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    MailPasswordTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mail_password_test.moc"
