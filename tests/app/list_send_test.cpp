// Sending to a recipient list through the Email page as a person does: a table export
// whose columns fill the entry boxes, the list settings of the Preferences page, a
// server that says "later", all against the loopback SMTP test server.
#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report_window.h"
#include "app/preferences_page.h"
#include "inspected_message.h"
#include "program_fixture.h"
#include "smtp_server.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"

namespace {

void FillEmailPage(TForm1& form, const QString& port) {
    Email(form)->ServerEd->setText("127.0.0.1");
    Email(form)->PortEd->setText(port);
    Email(form)->FromEd->setText("kate@example.org");
}

QString WriteFile(ProgramFixture& program, const QString& name, const QByteArray& bytes) {
    QString path = program.dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void UseList(TForm1& form, const QString& path) {
    Email(form)->UseRecipientList->click();
    Email(form)->RecipListEd->ShowPath(path);
}

// Presses Send and, until the send has ended, notes each text the progress dialog's
// detail line shows; with `cancelWhen`, presses Cancel once a detail starts so.
QStringList SendAndWatch(ProgramFixture& program, const QString& cancelWhen = {}) {
    QPushButton* send = Email(*program.form1)->SendMailBtn;
    send->click();
    QStringList details;
    QDeadlineTimer deadline(kWaitMs);
    while (!send->isEnabled() && !deadline.hasExpired()) {
        const QString detail = program.progress->Edit2->text();
        if (program.progress->isVisible() && (details.isEmpty() || details.last() != detail)) {
            details << detail;
            if (!cancelWhen.isEmpty() && detail.startsWith(cancelWhen)) program.progress->Button1->click();
        }
        QTest::qWait(5);
    }
    return details;
}

// The client port of each message the server kept: one port, one connection.
QStringList Connections(const SmtpServer& server) {
    QStringList ports;
    for (int i = 0; i < server.Received().size(); ++i) ports << server.Envelope(i)["peer_port"].toString();
    return ports;
}

}  // namespace

class ListSendTest : public QObject {
    Q_OBJECT
private slots:
    // An address-book export whose column names the person gave to two boxes: each
    // person gets a letter and a subject of their own; the boxes stay as typed, and the
    // export's other columns are named once before anything goes.
    void eachRecipientOfAnExportGetsTheirOwnLetterAndSubject() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        QByteArray companion = ReadBytes(program.Template("ENThankYou.ini"));
        companion.replace("101=Recipient\xE2\x80\x99s name", "101=Display Name")
            .replace("103=Town and postcode", "103=Home City");
        WriteFile(program, "templates/ENThankYou.ini", companion);
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        QCOMPARE(Label(form, 1101)->text().remove('&'), QString("Display Name"));
        Box(form, 1101)->setText("Typed Name");
        FillEmailPage(form, server.Port());
        Email(form)->SubjectEd->setText("Thank you, <!-- RecipientName -->!");
        const QString list = program.dir.filePath("db/thunderbird.csv");
        QVERIFY(QFile::copy(QUILLORY_RECIPIENT_LISTS "/thunderbird.csv", list));
        UseList(form, list);
        QVERIFY(SendAndWait(form));

        QVERIFY(program.messages.empty());
        QCOMPARE(program.checks.size(), size_t(1));
        QVERIFY2(program.checks[0].text.contains("columns fill no entry box") &&
                     program.checks[0].text.contains("Nickname"),
                 qPrintable(program.checks[0].text));
        struct Expected {
            const char *address, *name, *town;
        } expected[] = {{"anna.berglund@example.org", "Anna Berglund", "Millbrook"},
                        {"bruno.keller@example.net", "Bruno Keller", "Seedorf"},
                        {"chloe.durand@example.fr", "Chlo\u00E9 Durand", "Valmont"}};
        QCOMPARE(server.Received().size(), 3);  // the header row is no recipient
        for (int i = 0; i < 3; ++i) {
            const QString name = QString::fromUtf8(expected[i].name);
            QCOMPARE(server.Envelope(i)["rcpt_tos"].toString(), QString(expected[i].address));
            QJsonObject message = Inspect(server.Message(i));
            QCOMPARE(message["to"].toString(), QString(expected[i].address));
            QCOMPARE(message["subject"].toString(), "Thank you, " + name + "!");
            const QString html = message["html"].toString();
            QVERIFY2(html.contains(name) && html.contains(expected[i].town), qPrintable(html));
            QVERIFY(!html.contains("Typed Name"));
            for (const Expected& other : expected)
                if (&other != &expected[i]) QVERIFY(!html.contains(QString::fromUtf8(other.name)));
        }
        QCOMPARE(Box(form, 1101)->text(), QString("Typed Name"));
        // The end is said also when nothing failed: in the status bar and the report,
        // which then has no table of failures.
        QCOMPARE(StatusPanel(form, 0)->text(), QString("3 letters sent to thunderbird.csv"));
        ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
        QVERIFY(report && report->isVisible());
        QCOMPARE(report->Summary->text(), QString("3 letters sent to thunderbird.csv. Nothing failed."));
        QVERIFY(!report->Failures->isVisible() && !report->CopyBtn->isVisible());
        QVERIFY(report->JournalFolderBtn->isVisible());
        // The journal names the rows below the header.
        const QStringList journal =
            QString::fromUtf8(ReadBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 3);
        QCOMPARE(journal[2].section('\t', 1, 3), QString("3\tsent\tchloe.durand@example.fr"));
    }

    // A contact file chosen with the list's "..." button: each card's preferred address gets
    // a letter with that person's own name and postal address; a card without an address
    // gets none, and the check before sending names it.
    void eachCardOfAContactFileGetsTheirOwnLetter() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Box(form, 1101)->setText("Typed Name");
        FillEmailPage(form, server.Port());
        Email(form)->SubjectEd->setText("Happy birthday, <!-- RecipientName -->!");
        const QString list = WriteFile(
            program, "db/contacts.vcf",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Miller\r\nN:Miller;Anna;;;\r\n"
            "EMAIL;TYPE=WORK:anna.miller@work.example\r\nEMAIL;TYPE=HOME,PREF:anna@example.org\r\n"
            "ADR;TYPE=HOME:;;8 Rose Street;Millbrook;;MB2 4RT;United Kingdom\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jim=E9nez;Carla\r\n"
            "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Carla Jim=E9nez\r\n"
            "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Calle Mayor 12, 2=BA;Mad=\r\nrid;;28013;"
            "Espa=F1a\r\nEMAIL;PREF;INTERNET:carla@example.org\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Grandpa Joe\r\nTEL:+44 1632 960123\r\nEND:VCARD\r\n");
        Email(form)->UseRecipientList->click();
        FileDialogs::SetResponder([list](const QString&, const QString&) { return list; });
        QTest::mouseClick(Email(form)->RecipListEd->BrowseButton(), Qt::LeftButton);
        FileDialogs::SetResponder({});
        QCOMPARE(Email(form)->RecipListEd->FileName(), list);
        QVERIFY(SendAndWait(form));

        QCOMPARE(program.checks.size(), size_t(1));
        QVERIFY2(program.checks[0].text.contains("1 recipient has no address: row 3"),
                 qPrintable(program.checks[0].text));
        struct Expected {
            const char *address, *name, *street, *town;
        } expected[] = {{"anna@example.org", "Anna Miller", "8 Rose Street", "Millbrook MB2 4RT"},
                        {"carla@example.org", "Carla Jim\u00E9nez", "Calle Mayor 12, 2\u00BA", "Madrid 28013"}};
        QCOMPARE(server.Received().size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString name = QString::fromUtf8(expected[i].name);
            QCOMPARE(server.Envelope(i)["rcpt_tos"].toString(), QString(expected[i].address));
            QJsonObject message = Inspect(server.Message(i));
            QCOMPARE(message["subject"].toString(), "Happy birthday, " + name + "!");
            const QString html = message["html"].toString();
            QVERIFY2(html.contains(name) && html.contains(QString::fromUtf8(expected[i].street)) &&
                         html.contains(expected[i].town),
                     qPrintable(html));
            QVERIFY(!html.contains("Typed Name"));
            QVERIFY(!html.contains(QString::fromUtf8(expected[1 - i].name)));
        }
        QCOMPARE(Box(form, 1101)->text(), QString("Typed Name"));
        QCOMPARE(ReadBytes(list).left(11), QByteArray("BEGIN:VCARD"));
        const QStringList journal =
            QString::fromUtf8(ReadBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 3);
        QCOMPARE(journal[2].section('\t', 1, 2), QString("3\tskipped"));
    }

    // "Send a test to me": the first recipient's own letter and subject go to the From:
    // address, and to nobody on the list.
    void aTestLetterIsTheFirstRecipientsLetterSentToMe() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        Email(form)->SubjectEd->setText("For <!-- RecipientName -->");
        UseList(form, program.dir.filePath("db/friends.csv"));
        QPushButton* test = Email(form)->SendTestBtn;
        QCOMPARE(test->accessibleName(), QString("Send a test to me"));
        test->click();
        QTRY_COMPARE_LONG(server.Received().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), kWaitMs);
        QVERIFY(program.messages.empty());
        QCOMPARE(StatusPanel(form, 0)->text(), QString("Test letter sent to kate@example.org"));
        QVERIFY(!form.findChild<LetterSender*>()->ReportWindow());
        QVERIFY(program.checks.empty());
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), QString("kate@example.org"));
        QJsonObject message = Inspect(server.Message(0));
        QCOMPARE(message["subject"].toString(), QString("For Anna Miller"));
        QVERIFY2(message["html"].toString().contains("Anna Miller"), qPrintable(message["html"].toString()));
        QVERIFY(!QFile::exists(program.dir.filePath("db/friends.csv.journal")));
    }

    // Before a list goes, one dialog names what would go wrong; Cancel sends nothing and
    // "Send anyway" sends.
    void theCheckBeforeSendingNamesTheProblemsOfAList() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form, WriteFile(program, "db/check.txt",
                                "ann@example.org\r\n\r\nnot an address\r\nAnn@Example.org\r\n"));
        program.checkAnswer = QMessageBox::Cancel;
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.checks.size(), size_t(1));
        const QString text = program.checks[0].text;
        QVERIFY2(text.contains("1 recipient has no address: line 2") &&
                     text.contains("\"not an address\" (line 3)") &&
                     text.contains("ann@example.org is listed 2 times (line 1 and line 4)"),
                 qPrintable(text));
        QCOMPARE(server.Received().size(), 0);
        QVERIFY(!QFile::exists(program.dir.filePath("db/check.txt.journal")));

        program.checkAnswer = QMessageBox::Yes;
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.checks.size(), size_t(2));
        QVERIFY(server.Received().size() >= 2);
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), QString("ann@example.org"));
    }

    // "Keep the connection open" sends the list on one connection, without it each message
    // has its own; both settings outlive the program.
    void theConnectionIsKeptForAListWhenThePersonWantsIt() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form,
                WriteFile(program, "db/list.txt", "ann@example.org\nben@example.org\ncara@example.org\n"));
        QVERIFY(!Preferences(form)->CBKeepConnection->isChecked());
        QVERIFY(SendAndWait(form));
        QCOMPARE(Connections(server).size(), 3);
        QCOMPARE(Connections(server).removeDuplicates(), 0);

        QTest::keyClick(Preferences(form)->CBKeepConnection, Qt::Key_Space);
        QVERIFY(Preferences(form)->CBKeepConnection->isChecked());
        QVERIFY(SendAndWait(form));
        QVERIFY(program.messages.empty());
        const QStringList kept = Connections(server).mid(3);
        QCOMPARE(kept.size(), 3);
        QVERIFY2(kept[0] == kept[1] && kept[1] == kept[2], qPrintable(kept.join(' ')));

        Preferences(form)->PacingEd->setText("30");
        QSignalSpy closed(&form, &TForm1::closedForGood);
        QVERIFY(form.close());
        LaterRun later(program);
        QVERIFY(Preferences(later.form)->CBKeepConnection->isChecked());
        QCOMPARE(Preferences(later.form)->PacingEd->text(), QString("30"));
    }

    // At most six a minute: after the first message the dialog says how long it waits;
    // Cancel ends the wait and the list. A limit that is no number is said, not dropped.
    void pacingIsShownAsWaitingAndABadLimitIsSaid() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form, WriteFile(program, "db/list.txt", "ann@example.org\nben@example.org\n"));
        Preferences(form)->PacingEd->setText("six");
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Error"));
        QVERIFY2(program.messages[0].text.startsWith(
                     "\"six\" cannot be used as the number of messages a minute") &&
                     program.messages[0].text.endsWith("Nothing was sent."),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 0);

        program.messages.clear();
        Preferences(form)->PacingEd->setText("6");
        const QStringList details = SendAndWatch(program, "Waiting ");
        const QStringList waits = details.filter("Waiting ");
        QVERIFY2(!waits.isEmpty(), qPrintable(details.join(" / ")));
        QVERIFY2(QRegularExpression("^Waiting ([1-9]|10) s before the next message \\(at most 6 a minute\\)$")
                     .match(waits[0])
                     .hasMatch(),
                 qPrintable(waits[0]));
        QCOMPARE(server.Received().size(), 1);
        QVERIFY(program.messages.empty());
    }

    // A server that says "try again later" to one recipient: the dialog says so, the
    // letter goes on the next attempt and nothing counts as failed.
    void aTemporaryRefusalIsTriedAgainAndThenSent() {
        SmtpServer server({"--defer-recipient", "ben@example.org:1"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        // The pause before another attempt, shortened from a minute.
        WriteFile(program, "qlr.ini", "[SMTP time limits]\r\nRetry pause=2\r\n");
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form,
                WriteFile(program, "db/list.txt", "ann@example.org\nben@example.org\ncara@example.org\n"));
        const QStringList details = SendAndWatch(program);
        QVERIFY2(details.contains("The server asked to try again later; trying again in 2 s") ||
                     details.contains("The server asked to try again later; trying again in 1 s"),
                 qPrintable(details.join(" / ")));
        QVERIFY(program.messages.empty());
        QCOMPARE(form.findChild<LetterSender*>()->ReportWindow()->Summary->text(),
                 QString("3 letters sent to list.txt. Nothing failed."));
        QCOMPARE(server.Received().size(), 3);
        QCOMPARE(server.Envelope(1)["rcpt_tos"].toString(), QString("ben@example.org"));
        QCOMPARE(ReadBytes(program.dir.filePath("db/list.txt.journal")).count("\tsent\t"), 3);
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    // Journals that cannot stay beside their list go to a state folder of the test's own.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    ListSendTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_send_test.moc"
