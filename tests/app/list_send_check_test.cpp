// The check before a list send as a person meets it: Send pressed on the Email page with
// a hostile list chosen, the check working beside the window with its progress and
// Cancel, and its window answered with the keyboard; against the loopback SMTP server.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <sys/stat.h>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report_window.h"
#include "app/list_send_check_window.h"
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

void UseList(TForm1& form, const QString& path) {
    Email(form)->UseRecipientList->click();
    Email(form)->RecipListEd->ShowPath(path);
}

// The check's window once it is shown, or null when it was not within the wait limit.
ListSendCheckWindow* WaitForCheckWindow() {
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<ListSendCheckWindow*>(top); window && window->isVisible())
                return window;
        QTest::qWait(20);
    }
    return nullptr;
}

bool WaitUntilSendable(TForm1& form) {
    QDeadlineTimer deadline(kWaitMs);
    while (!Email(form)->SendMailBtn->isEnabled() && !deadline.hasExpired()) QTest::qWait(20);
    return Email(form)->SendMailBtn->isEnabled();
}

QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

}  // namespace

class ListSendCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Cells with several addresses, pictures that name a pipe and a device, a control
    // character in an address (a file with a NUL byte is no text and refused as a whole):
    // the check names each at once, whole; Enter cancels even with "Send anyway" focused;
    // Alt+A sends, each letter to the first address of its cell only.
    void aHostileListIsNamedAndEnterNeverSends() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        QVERIFY(::mkfifo(program.Template("pipe.jpg").toLocal8Bit().constData(), 0600) == 0);
        FillEmailPage(form, server.Port());
        const QString list = WriteFile(program, "db/hostile.csv",
                                       QByteArray("Email,Recipient's name\r\n"
                                                  "\"b1@example.org, x1@example.net\",Bo\r\n"
                                                  "\"Evil <b4@example.org>, x4@example.net\",Eve\r\n"
                                                  "ann@example.org,\"Ann <img src=\"\"pipe.jpg\"\"><img src=\"\"/dev/zero\"\">\"\r\n"
                                                  "c\x1Ft@example.org,Cat\r\n"));
        UseList(form, list);
        program.checkAnswer = QMessageBox::NoButton;  // the check's own window, worked with keys
        Email(form)->SendMailBtn->click();
        ListSendCheckWindow* check = WaitForCheckWindow();
        QVERIFY(check);
        const QString summary = check->Summary->text();
        for (const QString& expected :
             {QString("2 address cells hold several addresses; only the first address of each gets the letter: "
                      "\"b1@example.org, x1@example.net\" (row 1) and \"Evil <b4@example.org>, x4@example.net\" "
                      "(row 2)."),
              "The picture " + program.Template("pipe.jpg") +
                  " (named by row 3) is not a file but a device or a pipe: that letter would go without it.",
              QString("The picture /dev/zero (named by row 3) lies outside the template's folder"),
              QString("1 address is not an e-mail address: \"c\u241Ft@example.org\" (row 4)."),
              QString("3 letters will go out.")})
            QVERIFY2(summary.contains(expected), qPrintable(summary));
        // A box left empty for everyone is the person's choice, not a mistake.
        QVERIFY2(!summary.contains("Street and number"), qPrintable(summary));
        // What a screen reader gets goes on past the control character to the end.
        QVERIFY(AccessibleName(check->Summary).endsWith("3 letters will go out."));
        QVERIFY(check->CancelButton->isDefault());
        check->SendButton->setFocus();
        QTest::keyClick(check->SendButton, Qt::Key_Return);
        QTRY_VERIFY_LONG(!check->isVisible() || !WaitForCheckWindow());
        QVERIFY(WaitUntilSendable(form));
        QCOMPARE(server.Received().size(), 0);
        QVERIFY(!QFile::exists(list + ".journal"));

        Email(form)->SendMailBtn->click();
        check = WaitForCheckWindow();
        QVERIFY(check);
        QTest::keyClick(check, Qt::Key_A, Qt::AltModifier);
        QVERIFY(WaitUntilSendable(form));
        QTRY_COMPARE_LONG(server.Received().size(), 3);
        QStringList envelopes;
        for (int i = 0; i < 3; ++i) envelopes << server.Envelope(i)["rcpt_tos"].toString();
        QCOMPARE(envelopes, (QStringList{"b1@example.org", "b4@example.org", "ann@example.org"}));
        QCOMPARE(program.checks.size(), size_t(2));
    }

    // The rows a finding names can be left out: the others get the letter, the rows left
    // out are journalled as skipped and counted, and the list file stays as it was. The
    // same for the lines of an address list.
    void theRecipientsFoundCanBeLeftOut() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        struct Case {
            const char* file;
            QByteArray bytes;
            QString button;
            QStringList sent;
            QStringList skipped;  // number and reason as the journal has them
        } cases[] = {
            {"db/contacts.csv",
             "E-mail Address,Recipient's name\r\n"
             "ann@example.org,Ann Lee\r\n"
             "bo at example.org,Bo Berg\r\n"
             "cara@example.org,\r\n"
             "dan@example.org,Dan Roe\r\n",
             "Leave out these 2 rows",
             {"ann@example.org", "dan@example.org"},
             {"2\tskipped\tbo at example.org\tleft out at the check before sending",
              "3\tskipped\tcara@example.org\tleft out at the check before sending"}},
            {"db/lines.txt", "ann@example.org\r\n\r\nnot an address\r\nben@example.org\r\n", "Leave out this line",
             {"ann@example.org", "ben@example.org"},
             {"2\tskipped\t\tno address, so no letter",
              "3\tskipped\tnot an address\tleft out at the check before sending"}},
        };
        int received = 0;
        for (const Case& c : cases) {
            const QString list = WriteFile(program, c.file, c.bytes);
            UseList(form, list);
            program.checkAnswer = QMessageBox::NoButton;
            Email(form)->SendMailBtn->click();
            ListSendCheckWindow* check = WaitForCheckWindow();
            QVERIFY(check);
            QVERIFY(check->LeaveOutButton);
            QCOMPARE(AccessibleName(check->LeaveOutButton), c.button);
            QTest::mouseClick(check->LeaveOutButton, Qt::LeftButton);
            QVERIFY(WaitUntilSendable(form));
            QTRY_COMPARE_LONG(server.Received().size(), received + 2);
            for (int i = 0; i < 2; ++i)
                QCOMPARE(server.Envelope(received + i)["rcpt_tos"].toString(), c.sent[i]);
            received += 2;
            QFile file(list);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), c.bytes);
            file.close();
            QFile journal(list + ".journal");
            QVERIFY(journal.open(QIODevice::ReadOnly));
            QStringList skipped;
            for (const QString& line : QString::fromUtf8(journal.readAll()).split('\n', Qt::SkipEmptyParts))
                if (line.contains("\tskipped\t")) skipped << line.section('\t', 1, 4);
            QCOMPARE(skipped, c.skipped);
            ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
            QVERIFY(report);
            QCOMPARE(report->Summary->text(), QString("Sent 2 of 4; 0 failed; 2 skipped"));
            report->CloseBtn->click();
        }
    }

    // A family sharing one address: one letter, made from the first row, unless the person
    // asks for a letter for each row; then each carries its own name.
    void anAddressListedTwiceGetsALetterForEachRowWhenAsked() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        const QString list = WriteFile(program, "db/family.csv",
                                       "E-mail Address,Recipient's name\r\n"
                                       "family.berg@example.org,Anna Berg\r\n"
                                       "lars@example.org,Lars Holm\r\n"
                                       "family.berg@example.org,Ben Berg\r\n");
        UseList(form, list);
        program.checkAnswer = QMessageBox::NoButton;
        Email(form)->SendMailBtn->click();
        ListSendCheckWindow* check = WaitForCheckWindow();
        QVERIFY(check);
        QVERIFY(check->Summary->text().contains("family.berg@example.org is listed 2 times (row 1 and row 3): it "
                                                "gets one letter, made from the first of them."));
        QVERIFY(check->Summary->text().contains("2 letters will go out"));
        QVERIFY(check->RepeatsTooButton);
        QCOMPARE(AccessibleName(check->RepeatsTooButton), QString("Send a letter for each of their rows"));
        QTest::mouseClick(check->RepeatsTooButton, Qt::LeftButton);
        QVERIFY(WaitUntilSendable(form));
        QTRY_COMPARE_LONG(server.Received().size(), 3);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            const QString message = QString::fromUtf8(server.Message(i));
            names << server.Envelope(i)["rcpt_tos"].toString() + " " +
                         (message.contains("Anna Berg") ? "Anna" : message.contains("Ben Berg") ? "Ben" : "Lars");
        }
        QCOMPARE(names, QStringList({"family.berg@example.org Anna", "lars@example.org Lars",
                                     "family.berg@example.org Ben"}));
    }

    // 40,000 rows that name 20,000 addresses twice: the window tells the count and the
    // first few, the full list scrolls through every one of them and is saved whole.
    void manyFindingsAreSummarisedAndTheFullListIsSaved() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, "9");
        Box(form, 1104)->setText("the flowers");
        QByteArray rows = "Email,Recipient's name,Street,Town and postcode,Salutation\r\n";
        for (int time = 0; time < 2; ++time)
            for (int i = 0; i < 20000; ++i) rows += "reader" + QByteArray::number(i) + "@example.org,R,S,T,U\r\n";
        UseList(form, WriteFile(program, "db/twice.csv", rows));
        program.checkAnswer = QMessageBox::NoButton;
        Email(form)->SendMailBtn->click();
        ListSendCheckWindow* check = WaitForCheckWindow();
        QVERIFY(check);
        const QString summary = check->Summary->text();
        QVERIFY2(summary.contains("20,000 addresses are listed more than once") &&
                     summary.contains(" and 19,995 more.") && summary.contains("20,000 letters will go out.") &&
                     summary.size() < 3000,
                 qPrintable(summary.left(3000)));
        QAbstractItemModel* full = check->FullList->model();
        QVERIFY2(full->rowCount() == 20001, qPrintable(summary));
        check->FullList->setFocus();
        QTest::keyClick(check->FullList, Qt::Key_End);
        QCOMPARE(check->FullList->currentIndex().data().toString(),
                 QString("    reader19999@example.org is listed 2 times (row 20000 and row 40000)"));

        const QString saved = program.dir.filePath("findings.txt");
        bool asked = false;
        FileDialogs::SetResponder([&](const QString&, const QString&) {
            asked = true;
            return saved;
        });
        check->SaveButton->setFocus();
        QTest::keyClick(check->SaveButton, Qt::Key_Space);
        QVERIFY(asked);
        FileDialogs::SetResponder({});
        QFile file(saved);
        QVERIFY2(file.open(QIODevice::ReadOnly), program.messages.empty() ? "" : qPrintable(program.messages[0].text));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("20,000 letters will go out."));
        QVERIFY(text.contains("    reader19999@example.org is listed 2 times (row 20000 and row 40000)\n"));
        QTest::keyClick(check, Qt::Key_Escape);
        QVERIFY(WaitUntilSendable(form));
    }

    // A long list: the check works beside the window, whose Cancel stops it; nothing is
    // asked and nothing sent.
    void cancelStopsTheCheckOfALongList() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, "9");
        QByteArray rows = "Email,Recipient's name\r\n";
        for (int i = 0; i < 400000; ++i) rows += "reader" + QByteArray::number(i) + "@example.org,R\r\n";
        UseList(form, WriteFile(program, "db/long.csv", rows));
        program.checkAnswer = QMessageBox::NoButton;
        Email(form)->SendMailBtn->click();
        QTRY_VERIFY_LONG(program.progress->isVisible() && program.progress->Edit1->text() == "Checking the list....");
        QTest::mouseClick(program.progress->Button1, Qt::LeftButton);
        QVERIFY(WaitUntilSendable(form));
        QVERIFY(!WaitForCheckWindowQuickly());
        QVERIFY(program.checks.empty());
    }

private:
    static bool WaitForCheckWindowQuickly() {
        QTest::qWait(200);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<ListSendCheckWindow*>(top) && top->isVisible()) return true;
        return false;
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    ListSendCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_send_check_test.moc"
