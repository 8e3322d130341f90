// Letters sent as PDF attachments, as a person sets it up: "A PDF attachment" on the
// Preferences page, the message that carries the PDF chosen on the Email page, a list
// sent and a send that stopped taken up again, against the loopback SMTP test server.
// Each PDF is read back as text.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "app/email_page.h"
#include "app/preferences_page.h"
#include "inspected_message.h"
#include "program_fixture.h"
#include "smtp_server.h"
#include "test_files.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"

namespace {

QString WriteFile(ProgramFixture& program, const QString& name, const QByteArray& bytes) {
    const QString path = program.dir.filePath(name);
    WriteAll(path, bytes);
    return path;
}

// The text of the message's PDF attachment, as pdftotext reads it.
QString PdfText(const QByteArray& message) {
    QTemporaryDir dir;
    const QString mail = dir.filePath("mail.eml"), pdf = dir.filePath("letter.pdf");
    QFile file(mail);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(message);
    file.close();
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import email, sys\n"
                  "m = email.message_from_bytes(open(sys.argv[1], 'rb').read())\n"
                  "[open(sys.argv[2], 'wb').write(p.get_payload(decode=True)) for p in m.walk()"
                  " if p.get_content_type() == 'application/pdf']\n",
                  mail, pdf});
    python.waitForFinished(kWaitMs);
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    text.waitForFinished(kWaitMs);
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

QString AttachmentName(const QJsonObject& message) {
    for (int n = 0; message.contains(QString("part.%1.sha256").arg(n)); ++n)
        if (message[QString("part.%1.content_type").arg(n)].toString().startsWith("application/pdf"))
            return message[QString("part.%1.filename").arg(n)].toString();
    return {};
}

void PrepareSend(TForm1& form, const QString& port) {
    EmailPage* email = Email(form);
    email->ServerEd->setText("127.0.0.1");
    email->PortEd->setText(port);
    email->FromEd->setText("kate@example.org");
    email->SubjectEd->setText("A letter for you");
}

}  // namespace

class LetterAsPdfTest : public QObject {
    Q_OBJECT
private slots:
    // Each recipient gets their own letter as a PDF named after the template and them, on
    // the delivered message; a send that stopped goes on with the PDFs and the message it
    // began with, though the Preferences and the message have changed since.
    void eachRecipientGetsTheirLetterAsAPdf() {
        SmtpServer server({});
        ProgramFixture program(true);
        TForm1& form = *program.form1;
        form.Timer2Timer();  // the delivered settings: the birthday letter
        EmailPage* email = Email(form);
        QCOMPARE(email->PdfMessageEd->FileName(), program.dir.filePath("letters/pdf-message.txt"));
        const QString list = WriteFile(program, "db/guests.csv",
                                       "Email,Recipient's name\r\n"
                                       "ann@example.org,Ann Miller\r\n"
                                       "ben@example.org,Ben O/Dell\r\n"
                                       "cara@example.org,Cara Diaz\r\n");
        PrepareSend(form, server.Port());
        email->UseRecipientList->click();
        email->RecipListEd->ShowPath(list);
        auto* asPdf = Preferences(form)->findChild<QRadioButton*>("LetterAsPdf");
        QVERIFY(asPdf);
        asPdf->click();
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages.empty(), program.messages.empty() ? "" : qPrintable(program.messages[0].text));

        QCOMPARE(server.Received().size(), 3);
        const QStringList names = {"Ann Miller", "Ben O/Dell", "Cara Diaz"};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject message = Inspect(server.Message(i));
            QVERIFY2(message["tree"].toString().startsWith("multipart/mixed[") &&
                         message["tree"].toString().endsWith(",application/pdf]"),
                     qPrintable(message["tree"].toString()));
            QVERIFY2(message["html"].toString().contains("attached as a PDF"), qPrintable(message["html"].toString()));
            const QString pdf = PdfText(server.Message(i));
            QVERIFY2(pdf.contains(names[i]), qPrintable(pdf));
            for (int other = 0; other < 3; ++other)
                if (other != i) QVERIFY2(!pdf.contains(names[other]), qPrintable(pdf));
        }
        QCOMPARE(AttachmentName(Inspect(server.Message(0))), QString("ENBirthday - Ann Miller.pdf"));
        QCOMPARE(AttachmentName(Inspect(server.Message(1))), QString("ENBirthday - Ben O_Dell.pdf"));

        // A kill after Ann's letter; since then Ben's address was mended in the list, and
        // the message and the choice have changed.
        const QByteArray journal = ReadAll(list + ".journal");
        WriteFile(program, "db/guests.csv.journal", journal.left(journal.indexOf('\n') + 1));
        WriteAll(list, ReadAll(list).replace("ben@example.org", "ben.odell@example.org"));
        WriteFile(program, "letters/pdf-message.txt", "<p>Another message</p>");
        Preferences(form)->findChild<QRadioButton*>("LetterAsMessage")->click();
        program.answer = QMessageBox::Yes;  // go on with those still to go
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 5);
        QCOMPARE(server.Envelope(3)["rcpt_tos"].toString(), QString("ben.odell@example.org"));
        for (int i = 3; i < 5; ++i) {
            const QJsonObject message = Inspect(server.Message(i));
            QVERIFY2(message["html"].toString().contains("attached as a PDF"), qPrintable(message["html"].toString()));
            QVERIFY2(PdfText(server.Message(i)).contains(names[i - 2]), qPrintable(PdfText(server.Message(i))));
        }

        // And the other way round: a send that began with the letter as the e-mail goes on
        // so, though the Preferences now ask for PDFs.
        program.answer = QMessageBox::Ok;  // "Start again" from the top: as the e-mail
        QVERIFY(SendAndWait(form));
        asPdf->click();
        QCOMPARE(server.Received().size(), 8);
        const QByteArray started = ReadAll(list + ".journal");
        WriteFile(program, "db/guests.csv.journal", started.left(started.indexOf('\n') + 1));
        program.answer = QMessageBox::Yes;
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 10);
        QVERIFY2(!Inspect(server.Message(9))["tree"].toString().contains("application/pdf"),
                 qPrintable(Inspect(server.Message(9))["tree"].toString()));

        // The choice and the message file are settings like the others.
        QVERIFY(form.close());
        const QByteArray settings = ReadAll(program.dir.filePath("qlr.ini"));
        QVERIFY2(settings.contains("LetterAsPdf=1\r\n") &&
                     settings.contains("511=" + program.dir.filePath("letters/pdf-message.txt").toUtf8() + "\r\n"),
                 settings.constData());
        LaterRun later(program);
        QVERIFY(Preferences(later.form)->SendAsPdf());
    }

    // One letter to one address: its PDF named after its address; a message file that
    // cannot be read is said before anything is sent, and a new one is chosen with "...".
    void aSingleLetterGoesAsAPdfOnTheChosenMessage() {
        SmtpServer server({});
        ProgramFixture program(true);
        TForm1& form = *program.form1;
        form.Timer2Timer();
        PrepareSend(form, server.Port());
        EmailPage* email = Email(form);
        email->SingleAddress->click();
        email->ToEd->setText("ann@example.org");
        Preferences(form)->findChild<QRadioButton*>("LetterAsPdf")->click();
        email->PdfMessageEd->ShowPath(program.dir.filePath("letters/gone.txt"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 0);
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.contains("the message that carries them cannot be read") &&
                     program.messages[0].text.endsWith("Nothing was sent."),
                 qPrintable(program.messages[0].text));

        const QString mine = WriteFile(program, "letters/mine.txt", "<p>Here is the letter I promised.</p>");
        FileDialogs::SetResponder([mine](const QString& caption, const QString&) {
            return caption == "Choose the message that goes with the PDF" ? mine : QString();
        });
        email->PdfMessageEd->BrowseButton()->click();
        FileDialogs::SetResponder({});
        QCOMPARE(email->PdfMessageEd->FileName(), mine);
        Box(form, 1101)->setText("Anna Single");
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 1);
        const QJsonObject message = Inspect(server.Message(0));
        QVERIFY2(message["html"].toString().contains("the letter I promised"), qPrintable(message["html"].toString()));
        QCOMPARE(AttachmentName(message), QString("ENBirthday - ann@example.org.pdf"));
        QVERIFY2(PdfText(server.Message(0)).contains("Anna Single"), qPrintable(PdfText(server.Message(0))));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    LetterAsPdfTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "letter_as_pdf_test.moc"
