// Copies and attachments through the Email page as a person uses them: the Cc and Bcc
// boxes reached by their keys, a list whose rows name their own copies and files, the
// check that names what cannot go, all against the loopback SMTP test server.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report_window.h"
#include "app/preferences_page.h"
#include "inspected_message.h"
#include "program_fixture.h"
#include "smtp_server.h"

namespace {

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

void PrepareListSend(TForm1& form, ProgramFixture& program, const QString& port, const QString& list) {
    form.LoadTemplate(program.Template("ENThankYou.htm"));
    EmailPage* email = Email(form);
    email->ServerEd->setText("127.0.0.1");
    email->PortEd->setText(port);
    email->FromEd->setText("kate@example.org");
    email->SubjectEd->setText("Your tickets");
    email->UseRecipientList->click();
    email->RecipListEd->ShowPath(list);
}

// Types into the box its label's key reaches on the Email page.
QLineEdit* TypeAfterKey(TForm1& form, Qt::Key key, const QString& text) {
    QTest::keyClick(&form, key, Qt::AltModifier);
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (box) QTest::keyClicks(box, text);
    return box;
}

}  // namespace

class CopiesAndAttachmentsTest : public QObject {
    Q_OBJECT
private slots:
    // The Cc box's copy goes to every letter whose row names none, a row's own Cc in its
    // place; the Bcc box's copy reaches the server but never the message. Each row's
    // file arrives whole, typed by its content. The boxes come back at the next start.
    void copiesAndFilesGoWithEachLetter() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(70000, '\xA7') + "\n%%EOF\n";
        const QString ticket = WriteFile(program, "db/Ticket M\u00E4rz.bin", pdf);
        const QString list = WriteFile(program, "db/guests.csv",
                                       "Email,Recipient's name,Cc,BCC,Attachment\r\n"
                                       "ann@example.org,Ann,,,Ticket M\xC3\xA4rz.bin\r\n"
                                       "ben@example.org,Ben,partner@example.org,,\r\n");
        PrepareListSend(form, program, server.Port(), list);
        Pages(form)->setCurrentWidget(Email(form));
        EmailPage* email = Email(form);
        QCOMPARE(email->CcEd->accessibleName(), QString("Cc:"));
        QCOMPARE(email->BccEd->accessibleName(), QString("Bcc:"));
        QCOMPARE(TypeAfterKey(form, Qt::Key_C, "Team <team@example.org>"), email->CcEd);
        QCOMPARE(TypeAfterKey(form, Qt::Key_B, "archive@example.org"), email->BccEd);
        QVERIFY(SendAndWait(form));
        QVERIFY(program.checks.empty());
        QVERIFY(program.messages.empty());

        QCOMPARE(server.Received().size(), 2);
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(),
                 QString("ann@example.org,team@example.org,archive@example.org"));
        QCOMPARE(server.Envelope(1)["rcpt_tos"].toString(),
                 QString("ben@example.org,partner@example.org,archive@example.org"));
        for (int i = 0; i < 2; ++i) QVERIFY(!server.Message(i).contains("archive@example.org"));
        QJsonObject ann = Inspect(server.Message(0), {ticket});
        QCOMPARE(ann["header.Cc"].toString(), QString("Team <team@example.org>"));
        QVERIFY(!ann.contains("header.Bcc"));
        QVERIFY2(ann["tree"].toString().startsWith("multipart/mixed[multipart/related[") &&
                     ann["tree"].toString().endsWith("],application/pdf]"),
                 qPrintable(ann["tree"].toString()));
        QString part;  // the attachment is the last leaf
        for (int n = 0; ann.contains(QString("part.%1.sha256").arg(n)); ++n) part = QString("part.%1.").arg(n);
        QCOMPARE(ann[part + "filename"].toString(), QString("Ticket M\u00E4rz.bin"));
        QCOMPARE(ann[part + "sha256"].toString(), ann["sha256:" + ticket].toString());
        QVERIFY(ann[part + "disposition"].toString().startsWith("attachment;"));
        QVERIFY2(ann["html"].toString().contains("Ann"), qPrintable(ann["html"].toString()));
        QJsonObject ben = Inspect(server.Message(1));
        QCOMPARE(ben["header.Cc"].toString(), QString("partner@example.org"));
        QVERIFY(!ben["tree"].toString().contains("mixed"));

        // The journal keeps each letter's envelope.
        const QStringList journal = QString::fromUtf8(ReadBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 2);
        QVERIFY2(journal[0].endsWith("\tCc: team@example.org; Bcc: archive@example.org"), qPrintable(journal[0]));
        QVERIFY2(journal[1].endsWith("\tCc: partner@example.org; Bcc: archive@example.org"), qPrintable(journal[1]));

        // The boxes are settings like the others on the page.
        QVERIFY(form.close());
        const QByteArray settings = ReadBytes(program.dir.filePath("qlr.ini"));
        QVERIFY2(settings.contains("509=Team <team@example.org>\r\n") &&
                     settings.contains("510=archive@example.org\r\n"),
                 settings.constData());
        LaterRun later(program);
        QCOMPARE(Email(later.form)->CcEd->text(), QString("Team <team@example.org>"));
        QCOMPARE(Email(later.form)->BccEd->text(), QString("archive@example.org"));
    }

    // A send that stopped goes on with the copies it began with, whatever the boxes say now.
    void aResumeCopiesAsTheSendBegan() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        const QString list = WriteFile(program, "db/three.txt", "ann@example.org\nben@example.org\ncara@example.org\n");
        PrepareListSend(form, program, server.Port(), list);
        Email(form)->CcEd->setText("team@example.org");
        Email(form)->BccEd->setText("me@example.org");
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 3);
        const QByteArray journal = ReadBytes(list + ".journal");
        WriteFile(program, "db/three.txt.journal", journal.left(journal.indexOf('\n') + 1));  // as a kill leaves it

        Email(form)->CcEd->setText("other@example.org");
        Email(form)->BccEd->clear();
        program.answer = QMessageBox::Yes;  // go on with those still to go
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 5);
        QCOMPARE(server.Envelope(3)["rcpt_tos"].toString(), QString("ben@example.org,team@example.org,me@example.org"));
        QCOMPARE(server.Envelope(4)["rcpt_tos"].toString(), QString("cara@example.org,team@example.org,me@example.org"));
        QCOMPARE(Inspect(server.Message(4))["header.Cc"].toString(), QString("team@example.org"));
    }

    // One letter to one address takes the boxes' copies too, each address once; a copy
    // that is no address holds the letter back with a sentence, and a test letter to
    // oneself has no copies.
    void aSingleLetterTakesTheCopiesAndATestLetterNone() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        PrepareListSend(form, program, server.Port(), program.dir.filePath("db/friends.csv"));
        EmailPage* email = Email(form);
        email->SingleAddress->click();
        email->ToEd->setText("ann@example.org");
        email->CcEd->setText("bo@example.org, boss");
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 0);
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].text, QString("\"boss\" in the Cc: box is not an e-mail address. Nothing was sent."));
        QCOMPARE(QApplication::focusWidget(), email->CcEd);

        email->CcEd->setText("bo@example.org");
        email->BccEd->setText("me@example.org; BO@example.org");  // an address asked for once
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 1);
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), QString("ann@example.org,bo@example.org,me@example.org"));
        QCOMPARE(Inspect(server.Message(0))["header.Cc"].toString(), QString("bo@example.org"));

        email->UseRecipientList->click();
        email->SendTestBtn->click();
        QTRY_COMPARE_LONG(server.Received().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(email->SendTestBtn->isEnabled(), kWaitMs);
        QCOMPARE(server.Envelope(1)["rcpt_tos"].toString(), QString("kate@example.org"));
        QVERIFY(!Inspect(server.Message(1)).contains("header.Cc"));
    }

    // The check names files that are missing or no files, and letters whose files are
    // larger together than the Preferences page allows; a file gone by the time its letter
    // is made holds that letter back and is reported as its failure.
    void theCheckNamesFilesThatCannotGoAndTheSendReportsOnesGoneSince() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        QDir(program.dir.path()).mkpath("db/photos");
        WriteFile(program, "db/big.bin", QByteArray(3'000'000, 'b'));
        const QString map = WriteFile(program, "db/map.png", "\x89PNG\r\n\x1A\n" + QByteArray(100, 'm'));
        const QString list = WriteFile(program, "db/guests.csv",
                                       "Email,Recipient's name,Attachments\r\n"
                                       "ann@example.org,Ann,missing.pdf\r\n"
                                       "ben@example.org,Ben,big.bin;map.png\r\n"
                                       "cara@example.org,Cara,photos\r\n"
                                       "dan@example.org,Dan," + map.toUtf8() + "\r\n");
        PrepareListSend(form, program, server.Port(), list);
        QSpinBox* limit = Preferences(form)->AttachmentLimitEd;
        QCOMPARE(limit->value(), 10);
        limit->setFocus();
        limit->selectAll();
        QTest::keyClicks(limit, "2");
        QCOMPARE(limit->value(), 2);

        program.checkAnswer = QMessageBox::Cancel;
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 0);
        QCOMPARE(program.checks.size(), size_t(1));
        const QString text = program.checks[0].text;
        const QString db = program.dir.filePath("db/");
        QVERIFY2(text.contains("2 attachments cannot be attached, so 2 letters would not be sent: " + db +
                               "missing.pdf (row 1) does not exist and " + db +
                               "photos (row 3) is a folder, not a file.") &&
                     text.contains("1 letter would carry more attachments than the 2 MB a letter may carry (set on "
                                   "the Preferences page): row 2 (3 MB)."),
                 qPrintable(text));

        // The person leaves those rows out; Dan's file is gone by the time his letter is made.
        MessageBoxes::SetDetailResponder([&](const QString& caption, const QString& shown, const QString& detail) {
            if (caption == "Check before sending") {
                program.checks.push_back({caption, shown, detail});
                QFile::remove(map);
                return QMessageBox::Discard;
            }
            program.messages.push_back({caption, shown, detail});
            return QMessageBox::Ok;
        });
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 0);
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].text,
                 "The attachment \"" + map + "\" does not exist, so the letter was not sent.");
        const QStringList journal = QString::fromUtf8(ReadBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 4);
        QCOMPARE(journal[3].section('\t', 1, 3), QString("4\tfailed\tdan@example.org"));
        QCOMPARE(journal[0].section('\t', 1, 2), QString("1\tskipped"));

        QVERIFY(form.close());
        QVERIFY(ReadBytes(program.dir.filePath("qlr.ini")).contains("AttachmentLimitMB=2\r\n"));
        LaterRun later(program);
        QCOMPARE(Preferences(later.form)->AttachmentLimitEd->value(), 2);
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    CopiesAndAttachmentsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "copies_and_attachments_test.moc"
