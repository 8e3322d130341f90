#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/email_page.h"
#include "app/file_chooser.h"
#include "program_fixture.h"

namespace {

// The loopback SMTP server of the mail tests, started with the given behaviour.
class SmtpServer {
public:
    explicit SmtpServer(QStringList flags) {
        inbox_.setAutoRemove(true);
        process_.start("/usr/bin/python3", QStringList {QUILLORY_SMTP_TEST_SERVER, "--record", inbox_.path()} + flags);
        if (process_.waitForReadyRead(120000)) port_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~SmtpServer() {
        process_.kill();
        process_.waitForFinished();
    }
    QString Port() const { return port_; }
    QStringList Received() const { return QDir(inbox_.path()).entryList({"*.eml"}, QDir::Files, QDir::Name); }
    QByteArray Message(int index) const {
        QFile file(inbox_.filePath(Received().value(index)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir inbox_;
    QProcess process_;
    QString port_;
};

void FillEmailPage(TForm1& form, const QString& port) {
    form.EmailTab->ServerEd->setText("127.0.0.1");
    form.EmailTab->PortEd->setText(port);
    form.EmailTab->FromEd->setText("kate@example.org");
    form.EmailTab->SubjectEd->setText(QString::fromUtf8("Feliz cumpleaños"));
}

QString WriteList(ProgramFixture& program, const QByteArray& lines) {
    QString path = program.dir.filePath("db/list.txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(lines);
    return path;
}

void UseList(TForm1& form, const QString& path) {
    form.EmailTab->UseRecipientList->click();
    form.EmailTab->RecipListEd->ShowPath(path);
}

} // namespace

class SendMailTest : public QObject {
    Q_OBJECT
private slots:
    void aSingleAddressGetsTheLetterWithItsPictures() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        FillEmailPage(form, server.Port());
        form.EmailTab->ToEd->setText("ann@example.org; ben@example.org");
        form.SendMailBtnClick();
        QCOMPARE(form.EmailTab->ToEd->text(), QString("ann@example.org"));
        QCOMPARE(server.Received().size(), 1);
        QByteArray mail = server.Message(0);
        QVERIFY(mail.contains("To: ann@example.org\r\n"));
        QVERIFY(mail.contains("multipart/related"));
        QVERIFY(mail.contains("Content-ID: <cak"));
        QVERIFY(mail.contains("src=\"cid:cak") || mail.contains("src=3D\"cid:cak"));
        QVERIFY(QFile::exists(program.dir.filePath("temp0001.htm")));
        QVERIFY(program.messages.empty());
        QVERIFY(!program.progress->isVisible());
    }

    void aRefusedAddressIsReportedAndTheListGoesOn() {
        SmtpServer server({"--refuse-recipient", "ben@example.org"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form, WriteList(program, "ann@example.org\r\nben@example.org\ncara@example.org\r\n"));
        form.SendMailBtnClick();
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QCOMPARE(program.messages[0].text,
                 QString("Sending email failed.  Make sure you have an active internet connection."));
        QCOMPARE(server.Received().size(), 2);
        QCOMPARE(program.progress->ProgressBar2->value(), 100);
    }

    void failuresAPersonCanMendAreExplained() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        {
            SmtpServer server({"--auth", "kate:right"});
            FillEmailPage(form, server.Port());
            form.EmailTab->UserEd->setText("kate");
            form.EmailTab->PassEd->setText("wrong");
            form.EmailTab->ToEd->setText("ann@example.org");
            form.SendMailBtnClick();
            QVERIFY2(program.messages.back().text.contains("user name or password"),
                     qPrintable(program.messages.back().text));
            form.EmailTab->PassEd->setText("right");
            form.SendMailBtnClick();
            QCOMPARE(server.Received().size(), 1);
        }
        form.EmailTab->UserEd->clear();
        form.EmailTab->PortEd->setText("1");  // nothing listens there
        form.SendMailBtnClick();
        QCOMPARE(program.messages.back().text,
                 QString("Sending email failed.  Make sure you have an active internet connection."));
        form.EmailTab->PortEd->setText("port");
        form.SendMailBtnClick();
        QVERIFY(program.messages.back().text.contains("ort"));

        UseList(form, program.dir.filePath("db/none.txt"));
        form.SendMailBtnClick();
        QCOMPARE(program.messages.back().caption, QString("Error"));
        QCOMPARE(program.messages.back().text, QString("You must select a valid recipient list."));
    }

    void cancelEndsASilentServerAndTheWholeList() {
        SmtpServer server({"--silent"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form, WriteList(program, "ann@example.org\r\nben@example.org\r\n"));
        int ticks = 0;
        QTimer clock;
        connect(&clock, &QTimer::timeout, this, [&] { ++ticks; });
        clock.start(100);
        bool secondSendStarted = true;
        QObject duringThisTest;  // the timer below goes when this test's locals go
        QTimer::singleShot(1200, &duringThisTest, [&] {
            QVERIFY(!form.EmailTab->SendMailBtn->isEnabled());
            size_t before = program.messages.size();
            form.SendMailBtnClick();  // a second send does not start
            secondSendStarted = program.messages.size() != before;
            program.progress->Button1->click();
        });
        form.SendMailBtnClick();
        QVERIFY(!secondSendStarted);
        QVERIFY2(ticks > 0, "the event loop ran while the server kept silent");
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QCOMPARE(program.progress->Edit1->text(), QString("Sending email....1/2"));
        QVERIFY(form.EmailTab->SendMailBtn->isEnabled());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    SendMailTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "send_mail_test.moc"
