// The mail password in the desktop's secret store. The test runs on a session bus of its
// own (see CMakeLists.txt) where it starts a real secret store, gnome-keyring, when it
// wants one.
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "app/email_page.h"
#include "program_fixture.h"
#include "secret_store.h"
#include "smtp_server.h"

namespace {

void WriteSettings(ProgramFixture& program, const QByteArray& email) {
    QFile file(program.dir.filePath("qlr.ini"));
    if (file.open(QIODevice::WriteOnly)) file.write("[Templates]\r\nlast=templates/ENThankYou.htm\r\n[Email]\r\n" + email);
}

// Replaces a box's text as a person does: select all, type.
void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class MailPasswordTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SecretStore> store_;
    void StartTheStore() {
        if (!store_) store_ = std::make_unique<SecretStore>();
        QVERIFY(SecretStore::Answers());
    }
private slots:
    void withoutAStoreThePasswordStaysInTheFileAndThePersonIsToldOnce() {
        QVERIFY(!SecretStore::Answers());
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n503=right\r\n");
        TForm1& form = *program.form1;
        QSignalSpy notices(form.statusBar(), &QStatusBar::messageChanged);
        form.Timer2Timer();
        QCOMPARE(Email(form)->PassEd->text(), QString("right"));
        QTest::keyClicks(Email(form)->PassEd, "!");
        QVERIFY(form.close());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("503=right!\r\n"));
        // Said once, in the status bar, not in a box that stops the person.
        QVERIFY(program.messages.empty());
        int told = 0;
        for (const QList<QVariant>& notice : notices) told += notice.at(0).toString().contains("qlr.ini");
        QCOMPARE(told, 1);
    }

    // A settings file that keeps the password is readable by its owner only, whatever
    // mode it had.
    void aSettingsFileHoldingThePasswordIsTheOwnersAlone() {
        QVERIFY(!SecretStore::Answers());
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n503=right\r\n");
        const QString settings = program.dir.filePath("qlr.ini");
        QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        program.form1->Timer2Timer();
        QCOMPARE(QFile::permissions(settings) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(program.form1->close());
        QVERIFY(ReadAll(settings).contains("503=right\r\n"));
        QCOMPARE(QFile::permissions(settings) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // From here on a secret store runs, one for the rest of the tests: the program's
    // connection to the store keeps its session with the store that first answered.
    void thePasswordMovesIntoTheStoreAndSendingStillLogsIn() {
        StartTheStore();
        SmtpServer server({"--auth", "kate:right"});
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n503=right\r\n504=" + server.Port().toLatin1() +
                                   "\r\n505=kate@example.org\r\n506=ann@example.org\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        // Moved at the start, without holding up the window.
        QTRY_VERIFY_LONG(!ReadAll(program.dir.filePath("qlr.ini")).contains("right"));
        QCOMPARE(Email(form)->PassEd->text(), QString("right"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 1);
        QVERIFY(form.close());
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("right"));
        QVERIFY(program.messages.empty());

        {
            LaterRun later(program);
            QTRY_COMPARE_LONG(Email(later.form)->PassEd->text(), QString("right"));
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
            QTRY_COMPARE_LONG(Email(later.form)->PassEd->text(), QString("changed"));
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
            QTRY_COMPARE_LONG(Email(later.form)->PassEd->text(), QString("changed"));
            Email(later.form)->PassEd->selectAll();
            QTest::keyClick(Email(later.form)->PassEd, Qt::Key_Delete);
            QVERIFY(later.form.close());
        }
        LaterRun last(program);
        QTest::qWait(500);
        QCOMPARE(Email(last.form)->PassEd->text(), QString());
        QVERIFY(program.messages.empty());
    }

    // Two accounts on two servers: each password goes to its own server's AUTH only, also
    // when the Server box is changed back, and the store keeps each under its account.
    void aPasswordTypedForOneServerNeverGoesToAnother() {
        StartTheStore();
        SmtpServer serverA({"--auth", "kate:alpha"});
        SmtpServer serverB({"--auth", "kate:bravo"});
        ProgramFixture program;
        WriteSettings(program, "501=127.0.0.1\r\n502=kate\r\n504=" + serverA.Port().toLatin1() +
                                   "\r\n505=kate@example.org\r\n506=ann@example.org\r\n");
        TForm1& form = *program.form1;
        form.Timer2Timer();
        EmailPage& email = *Email(form);
        QTest::keyClicks(email.PassEd, "alpha");
        QVERIFY(SendAndWait(form));
        QCOMPARE(serverA.Received().size(), 1);

        Retype(email.ServerEd, "localhost");
        Retype(email.PortEd, serverB.Port());
        QCOMPARE(email.PassEd->text(), QString());
        QTest::keyClicks(email.PassEd, "bravo");
        QVERIFY(SendAndWait(form));
        QCOMPARE(serverB.Received().size(), 1);

        Retype(email.ServerEd, "127.0.0.1");
        Retype(email.PortEd, serverA.Port());
        QCOMPARE(email.PassEd->text(), QString("alpha"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(serverA.Received().size(), 2);
        QVERIFY(program.messages.empty());
        QVERIFY(form.close());
        QVERIFY(!ReadAll(program.dir.filePath("qlr.ini")).contains("alpha"));

        LaterRun later(program);
        EmailPage& again = *Email(later.form);
        QTRY_COMPARE_LONG(again.PassEd->text(), QString("alpha"));
        // Sent right after the change, the letter waits for the store's answer instead
        // of going with no password or another account's.
        Retype(again.ServerEd, "localhost");
        Retype(again.PortEd, serverB.Port());
        QVERIFY(SendAndWait(later.form));
        QCOMPARE(serverB.Received().size(), 2);
        QCOMPARE(again.PassEd->text(), QString("bravo"));
        Retype(again.ServerEd, "127.0.0.1");
        Retype(again.PortEd, serverA.Port());
        QCOMPARE(again.PassEd->text(), QString("alpha"));
        QVERIFY(SendAndWait(later.form));
        QCOMPARE(serverA.Received().size(), 3);
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    MailPasswordTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "mail_password_test.moc"
