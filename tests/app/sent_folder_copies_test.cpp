// "Keep a copy in my Sent folder" through the window: the letters that the loopback
// SMTP server took are in Dovecot's Sent folder byte for byte, for a list, a single
// letter and a test letter; a copy that fails is told in the report, the journal and a
// box, and nothing is sent twice.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report_window.h"
#include "app/preferences_page.h"
#include "app/sent_copy_box.h"
#include "imap_server.h"
#include "program_fixture.h"
#include "smtp_server.h"
#include "ui/file_chooser.h"

namespace {

// The Email page as a person fills it, with kate's login, which the IMAP server shares.
void FillEmailPage(TForm1& form, const QString& port) {
    Pages(form)->setCurrentWidget(Email(form));
    Email(form)->ServerEd->setText("127.0.0.1");
    Email(form)->PortEd->setText(port);
    QTest::keyClicks(Email(form)->UserEd, "kate");
    QTest::keyClicks(Email(form)->PassEd, "secret");
    Email(form)->FromEd->setText("kate@example.org");
    Email(form)->SubjectEd->setText("Thank you");
}

// Ticks "Keep a copy in my Sent folder" on the Preferences page and types the server's
// port, and a folder when one is given.
void KeepCopies(TForm1& form, const QString& port, const QString& folder = {}) {
    Pages(form)->setCurrentWidget(Preferences(form));
    SentCopyBox* box = Preferences(form)->SentCopy;
    QCOMPARE(box->KeepCopy->text(), QString("Keep a &copy in my Sent folder"));
    QVERIFY(!box->KeepCopy->isChecked());  // off until the person asks for it
    QVERIFY(!box->PortEd->isEnabled());
    QTest::mouseClick(box->KeepCopy, Qt::LeftButton);
    QVERIFY(box->PortEd->isEnabled());
    QCOMPARE(box->ServerEd->placeholderText(), QString("127.0.0.1"));  // named after the SMTP server
    QCOMPARE(box->PortEd->accessibleName(), QString("IMAP port"));
    QTest::keyClicks(box->PortEd, port);
    if (!folder.isEmpty()) QTest::keyClicks(box->FolderEd, folder);
}

QString WriteList(ProgramFixture& program, const QByteArray& lines) {
    const QString path = program.dir.filePath("db/list.txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(lines);
    return path;
}

void UseList(TForm1& form, const QString& path) {
    Pages(form)->setCurrentWidget(Email(form));
    Email(form)->UseRecipientList->click();
    Email(form)->RecipListEd->ShowPath(path);
}

void UseOneAddress(TForm1& form, const QString& address) {
    Pages(form)->setCurrentWidget(Email(form));
    Email(form)->SingleAddress->click();
    Email(form)->ToEd->setText(address);
}

QString FirstMessage(const ProgramFixture& program) {
    return program.messages.empty() ? QString() : program.messages.front().text;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The report window's summary and rows (cells joined by " | "); closes it.
struct ShownReport {
    QString summary;
    QStringList rows;
};
ShownReport TakeReport(TForm1& form) {
    ShownReport shown;
    LetterSender* sender = form.findChild<LetterSender*>();
    ListSendReportWindow* report = sender->ReportWindow();
    if (!report) return shown;
    shown.summary = report->Summary->text();
    for (int row = 0; row < report->Failures->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < report->Failures->columnCount(); ++column)
            cells << report->Failures->item(row, column)->text();
        shown.rows << cells.join(" | ");
    }
    report->CloseBtn->click();
    if (!QTest::qWaitFor([sender] { return !sender->ReportWindow(); }, kWaitMs)) qWarning("the report stayed");
    return shown;
}

}  // namespace

class SentFolderCopiesTest : public QObject {
    Q_OBJECT
private slots:
    void everyLetterSentIsInTheSentFolderAsTheServerTookIt() {
        SmtpServer smtp({"--auth", "kate:secret"});
        ImapServer imap({"--sent-folder", "Sent Items"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, smtp.Port());

        // Off at first: a letter leaves no copy.
        UseOneAddress(form, "ann@example.org");
        QVERIFY(SendAndWait(form));
        QCOMPARE(smtp.Received().size(), 1);
        QVERIFY(imap.Read("Sent Items").isEmpty());

        KeepCopies(form, imap.Port());
        UseList(form, WriteList(program, "ben@example.org\r\ncara@example.org\r\n"));
        QVERIFY(SendAndWait(form));
        ShownReport report = TakeReport(form);
        QCOMPARE(report.summary, QString("2 letters sent to list.txt. Nothing failed."));
        QVERIFY(report.rows.isEmpty());

        QPushButton* test = Email(form)->SendTestBtn;
        test->click();
        QTRY_COMPARE_LONG(smtp.Received().size(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), kWaitMs);
        UseOneAddress(form, "dan@example.org");
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages.empty(), qPrintable(FirstMessage(program)));

        // The list's two letters, the test letter and the single letter, in the order they
        // went, each the very bytes the SMTP server took, read.
        const QList<ImapServer::Kept> kept = imap.Read("Sent Items");
        QCOMPARE(kept.size(), 4);
        QCOMPARE(smtp.Received().size(), 5);
        for (int i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i].bytes, smtp.Message(i + 1));
            QVERIFY2(kept[i].flags.contains("\\Seen"), kept[i].flags.constData());
        }
        QCOMPARE(smtp.Envelope(3)["rcpt_tos"].toString(), QString("kate@example.org"));

        // The choice is kept in qlr.ini and comes back at the next start.
        QVERIFY(form.close());
        const QByteArray ini = FileBytes(program.dir.filePath("qlr.ini"));
        QVERIFY2(ini.contains("KeepSentCopy=1\r\n") && ini.contains("ImapPort=" + imap.Port().toLatin1() + "\r\n"),
                 ini.constData());
        LaterRun later(program);
        QVERIFY(Preferences(later.form)->SentCopy->KeepCopy->isChecked());
        QCOMPARE(Preferences(later.form)->SentCopy->PortEd->text(), imap.Port());
    }

    // The folder named on the Preferences page does not exist: every letter still goes,
    // once; the report and the journal say the copies are missing and why, and a single
    // letter says it in a box.
    void aCopyThatFailsIsToldAndTheLetterCountsAsSent() {
        SmtpServer smtp({"--auth", "kate:secret"});
        ImapServer imap;
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, smtp.Port());
        KeepCopies(form, imap.Port(), "Nowhere");
        const QString list = WriteList(program, "ann@example.org\r\nben@example.org\r\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages.empty(), qPrintable(FirstMessage(program)));
        ShownReport report = TakeReport(form);
        QCOMPARE(report.summary, QString("Sent 2 of 2; 0 failed; 2 not copied to the Sent folder"));
        QCOMPARE(report.rows.size(), 2);
        const QString why =
            "Sent, but not copied to the Sent folder: The IMAP server \"127.0.0.1\" refused the copy for the folder "
            "\"Nowhere\": NO [TRYCREATE]";
        QVERIFY2(report.rows[0].startsWith("1 | ann@example.org | " + why), qPrintable(report.rows[0]));
        QVERIFY2(report.rows[1].startsWith("2 | ben@example.org | " + why), qPrintable(report.rows[1]));
        QCOMPARE(smtp.Received().size(), 2);

        const QStringList journal = QString::fromUtf8(FileBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 4);
        QCOMPARE(journal[0].section('\t', 1, 3), QString("1\tsent\tann@example.org"));
        QCOMPARE(journal[1].section('\t', 1, 3), QString("1\tnot copied\tann@example.org"));
        QVERIFY2(journal[1].section('\t', 4).contains("NO [TRYCREATE]"), qPrintable(journal[1]));

        // A single letter says it in a box, and still counts as sent.
        UseOneAddress(form, "cara@example.org");
        QVERIFY(SendAndWait(form));
        QCOMPARE(smtp.Received().size(), 3);
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QVERIFY2(program.messages[0].text.startsWith(
                     "The letter was sent, but no copy of it could be put in your Sent folder. The IMAP server"),
                 qPrintable(program.messages[0].text));
        QCOMPARE(StatusPanel(form, 0)->text(), QString("Letter sent to cara@example.org"));
        QVERIFY(imap.Read("Sent").isEmpty());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    SentFolderCopiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sent_folder_copies_test.moc"
