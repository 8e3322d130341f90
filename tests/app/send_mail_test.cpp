#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <QTableWidget>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report.h"
#include "app/list_send_report_window.h"
#include "app/picture_slot.h"
#include "app/preferences_page.h"
#include "app/progress_dialog.h"
#include "app/templates_page.h"
#include "program_fixture.h"
#include "smtp_server.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"

namespace {

void FillEmailPage(TForm1& form, const QString& port) {
    Email(form)->ServerEd->setText("127.0.0.1");
    Email(form)->PortEd->setText(port);
    Email(form)->FromEd->setText("kate@example.org");
    Email(form)->SubjectEd->setText(QString::fromUtf8("Feliz cumpleaños"));
}

QString WriteList(ProgramFixture& program, const QByteArray& lines) {
    QString path = program.dir.filePath("db/list.txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(lines);
    return path;
}

void UseList(TForm1& form, const QString& path) {
    Email(form)->UseRecipientList->click();
    Email(form)->RecipListEd->ShowPath(path);
}

// Pastes into the box with Ctrl+V, as a person does; line breaks come along.
void Paste(QLineEdit* box, const QString& text) {
    box->clear();
    QApplication::clipboard()->setText(text);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
}

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The decoded picture parts of a message, by their file names, read with Python's
// e-mail parser.
QMap<QString, QByteArray> PictureHashes(const QByteArray& message) {
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import email, email.policy, hashlib, sys\n"
                  "m = email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.default)\n"
                  "for p in m.walk():\n"
                  "    if p.get_content_maintype() == 'image':\n"
                  "        print(p.get_filename(), hashlib.sha256(p.get_content()).hexdigest())\n"});
    python.write(message);
    python.closeWriteChannel();
    python.waitForFinished(kWaitMs);
    QMap<QString, QByteArray> hashes;
    for (const QString& line :
         QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        hashes[line.section(' ', 0, -2)] = QByteArray::fromHex(line.section(' ', -1).toLatin1());
    return hashes;
}

// Starts sending to a list of two through a server that never answers, and waits until
// the first transfer is under way.
void StartListSendToASilentServer(ProgramFixture& program, const SmtpServer& server) {
    TForm1& form = *program.form1;
    form.LoadTemplate(program.Template("ENThankYou.htm"));
    FillEmailPage(form, server.Port());
    UseList(form, WriteList(program, "ann@example.org\r\nben@example.org\r\n"));
    Email(form)->SendMailBtn->click();
    QTRY_COMPARE_LONG(program.progress->Edit1->text(), QString("Sending email....1/2"));
}

// The report window a list send with failures ends with: its summary and its rows (the
// cells of a row joined by " | "). Closes it with its Close button.
struct ShownReport {
    QString summary;
    QStringList rows;
};
ShownReport TakeReport(TForm1& form) {
    ShownReport shown;
    LetterSender* sender = form.findChild<LetterSender*>();
    ListSendReportWindow* report = sender->ReportWindow();
    if (!report || !report->isVisible()) return shown;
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

// Picks `file` in the file dialog that a click on the slot opens.
void ChoosePictureForSlot(PictureSlot* slot, const QString& file) {
    FileDialogs::SetResponder([file](const QString& caption, const QString&) {
        return caption == "Choose a picture" ? file : QString();
    });
    slot->click();
    FileDialogs::SetResponder({});
}

}  // namespace

class SendMailTest : public QObject {
    Q_OBJECT
private slots:
    void aSingleAddressGetsTheLetterWithEveryPicture() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));  // two pictures share a line
        FillEmailPage(form, server.Port());
        Email(form)->ToEd->setText("ann@example.org; ben@example.org");
        QVERIFY(SendAndWait(form));
        QCOMPARE(Email(form)->ToEd->text(), QString("ann@example.org"));
        QCOMPARE(server.Received().size(), 1);
        QByteArray mail = server.Message(0);
        QVERIFY(mail.contains("To: <ann@example.org>\r\n"));
        QVERIFY(mail.contains("multipart/related"));
        QVERIFY(!mail.contains(program.dir.path().toUtf8()));  // no local path, no account name
        QMap<QString, QByteArray> pictures = PictureHashes(mail);
        QCOMPARE(pictures.keys(), QStringList({"balloons.png", "cake.jpg", "flower.jpg", "heart.bmp"}));
        for (const QString& name : pictures.keys())
            QCOMPARE(pictures[name], Sha256(FileBytes(program.Template(name))));
        QVERIFY(QFile::exists(program.dir.filePath("temp0001.htm")));
        QVERIFY(program.messages.empty());
        QVERIFY(!program.progress->isVisible());
        QCOMPARE(StatusPanel(form, 0)->text(), QString("Letter sent to ann@example.org"));
    }

    // A sender's or recipient's name may stand before the address; the server hears the
    // bare addresses.
    void namesBeforeAddressesAreWrittenAsMailProgramsDo() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        Email(form)->FromEd->setText(QString::fromUtf8("José Pérez <jose@example.org>"));
        Email(form)->ToEd->setText(QString::fromUtf8("Ann Müller <ann@example.org>"));
        QVERIFY(SendAndWait(form));
        QVERIFY(program.messages.empty());
        QCOMPARE(server.Received().size(), 1);
        QCOMPARE(server.Envelope(0)["mail_from"].toString(), QString("jose@example.org"));
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), QString("ann@example.org"));
        QByteArray mail = server.Message(0);
        QVERIFY(mail.startsWith("From: =?"));
        QVERIFY(mail.contains(" <jose@example.org>\r\n"));
        QVERIFY(mail.contains(" <ann@example.org>\r\n"));
        QVERIFY(mail.contains("@example.org>\r\n") && mail.contains("Message-Id: <"));
    }

    // An address with letters outside ASCII before the @ goes with SMTPUTF8 to a server
    // that offers it, in the envelope and in the To: header as written; to one that does
    // not it is named plainly before anything is sent to it. A domain that is not ASCII
    // reaches either server in its ASCII form.
    void addressesBeyondAsciiGoWhereTheServerTakesThem() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        const QString beatrice = QString::fromUtf8("béatrice.dupont@example.org");
        struct Case {
            bool smtpUtf8;
            QString to;
            QString envelope;  // as the server heard it; empty: nothing may arrive
            QByteArray toHeader;
        } cases[] = {
            {true, beatrice, beatrice, "To: <" + beatrice.toUtf8() + ">\r\n"},
            {false, beatrice, {}, {}},
            {false, QString::fromUtf8("ann@bücher.example"), "ann@xn--bcher-kva.example",
             "To: <ann@xn--bcher-kva.example>\r\n"},
        };
        for (const Case& c : cases) {
            SmtpServer server(c.smtpUtf8 ? QStringList{"--smtputf8"} : QStringList{});
            FillEmailPage(form, server.Port());
            Email(form)->ToEd->setText(c.to);
            program.messages.clear();
            QVERIFY(SendAndWait(form));
            if (c.envelope.isEmpty()) {
                QCOMPARE(program.messages.size(), size_t(1));
                QCOMPARE(program.messages[0].text,
                         "The address \"" + c.to + "\" has letters outside plain ASCII before the @, and the mail "
                         "server \"127.0.0.1\" does not take such addresses (it does not offer SMTPUTF8), so nothing "
                         "was sent to it.");
                QCOMPARE(server.Received().size(), 0);
                continue;
            }
            QVERIFY2(program.messages.empty(), qPrintable(program.messages.empty() ? "" : program.messages[0].text));
            QCOMPARE(server.Received().size(), 1);
            QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), c.envelope);
            QCOMPARE(server.Envelope(0)["mail_options"].toString().contains("SMTPUTF8"), c.smtpUtf8);
            const QByteArray mail = server.Message(0);
            QVERIFY2(mail.contains(c.toHeader), mail.left(600).constData());
            QCOMPARE(StatusPanel(form, 0)->text(), "Letter sent to " + c.to);
        }
        // In a list the addresses such a server cannot take are told once, and each has
        // its row in the report.
        SmtpServer server({});
        FillEmailPage(form, server.Port());
        UseList(form, WriteList(program, QString(beatrice + "\r\nann@example.org\r\nzo\u00EB@example.org\r\n").toUtf8()));
        program.messages.clear();
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.contains("(it does not offer SMTPUTF8)"), qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 1);
        const ShownReport report = TakeReport(form);
        QCOMPARE(report.summary, QString("Sent 1 of 3; 2 failed"));
        QCOMPARE(report.rows.size(), 2);
    }

    // Nothing goes out from an empty sender, and a pasted line break in an address
    // cannot turn into commands to the server.
    void unusableAddressesAreRefusedBeforeAnythingIsSent() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        const QString smuggling =
            "me@example.org>\r\nRCPT TO:<hidden@example.org>\r\nDATA\r\nSubject: "
            "smuggled\r\n\r\nhidden\r\n.\r\n"
            "MAIL FROM:<me@example.org";
        struct Case {
            QString from, to, sentence;
        } cases[] = {
            {"", "ann@example.org", "From: box"},
            {"   ", "ann@example.org", "From: box"},
            {smuggling, "ann@example.org", "control character"},
            {"kate@example.org", "ann@example.org>\r\nRCPT TO:<hidden@example.org", "control character"},
            {"kate@example.org", "  ", "To: box"},
        };
        for (const Case& c : cases) {
            program.messages.clear();
            Paste(Email(form)->FromEd, c.from);
            Paste(Email(form)->ToEd, c.to);
            QCOMPARE(Email(form)->FromEd->text(), c.from);
            QVERIFY(SendAndWait(form));
            QCOMPARE(program.messages.size(), size_t(1));
            QCOMPARE(program.messages[0].caption, QString("Error"));
            QVERIFY2(program.messages[0].text.contains(c.sentence), qPrintable(program.messages[0].text));
            QVERIFY(program.messages[0].text.contains("othing was sent"));
            QVERIFY(!program.progress->isVisible());
        }
        QCOMPARE(server.Received().size(), 0);

        // In a list, such a line is reported and skipped; the others are sent.
        program.messages.clear();
        Email(form)->FromEd->setText("kate@example.org");
        UseList(form, WriteList(program,
                                "ann@example.org\r\nben@example.org\tRCPT TO:<hidden@example.org>\r\n"
                                "cara@example.org\r\n"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QVERIFY2(program.messages[0].text.contains("ben@example.org") &&
                     program.messages[0].text.contains("control character"),
                 qPrintable(program.messages[0].text));
        QCOMPARE(TakeReport(form).summary, QString("Sent 2 of 3; 1 failed"));
        QCOMPARE(server.Received().size(), 2);
        QCOMPARE(server.Envelope(0)["rcpt_tos"].toString(), QString("ann@example.org"));
        QCOMPARE(server.Envelope(1)["rcpt_tos"].toString(), QString("cara@example.org"));
    }

    // File names are the file system's, whatever the template's charset.
    void accentedPictureNamesOfAWindows1252TemplateTravel() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        QVERIFY(QFile::copy(program.Template("cake.jpg"), program.Template(QString::fromUtf8("café.jpg"))));
        QByteArray companion = FileBytes(program.Template("ENBirthday.ini"));
        companion.replace("L1=cake.jpg", "L1=caf\xE9.jpg");  // the companion file is in Windows-1252
        WriteBytes(program.Template("ENBirthday.ini"), companion);
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        QCOMPARE(Templates(form)->Images[0]->Path(), program.Template(QString::fromUtf8("café.jpg")));
        FillEmailPage(form, server.Port());
        Email(form)->ToEd->setText("ann@example.org");
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages.empty(),
                 program.messages.empty() ? "" : qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 1);
        QMap<QString, QByteArray> pictures = PictureHashes(server.Message(0));
        QCOMPARE(pictures.value(QString::fromUtf8("café.jpg")),
                 Sha256(FileBytes(program.Template("cake.jpg"))));
        QVERIFY(server.Message(0).contains("name=\"=?"));  // a plain name= for older readers too
    }

    // A template can name any file the person can read; only real pictures of its own
    // folder go out, and those the person picked.
    void onlyPicturesOfTheTemplatesFolderOrThePersonsChoiceAreSent() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        QString secret = program.dir.filePath("id_ed25519");  // outside templates/, and a picture at that
        QVERIFY(QFile::copy(program.Template("sun.jpg"), secret));
        QVERIFY(QFile::link(secret, program.Template("link.jpg")));
        QString notes = program.Template("notes.png");
        WriteBytes(notes, "just words, no picture");
        QString mine = program.dir.filePath("mine.png");
        QVERIFY(QFile::copy(program.Template("logo.png"), mine));
        QByteArray companion = FileBytes(program.Template("ENBirthday.ini"));
        companion.replace("L1=cake.jpg", "L1=../id_ed25519").replace("L2=balloons.png", "L2=link.jpg");
        WriteBytes(program.Template("ENBirthday.ini"), companion);
        QByteArray page = FileBytes(program.Template("ENBirthday.htm"));
        page.replace("</body>",
                     "<img src=\"" + secret.toUtf8() + "\"><img src=\"" + notes.toUtf8() + "\"></body>");
        WriteBytes(program.Template("ENBirthday.htm"), page);
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        ChoosePictureForSlot(Templates(form)->Images[3], mine);
        QCOMPARE(Templates(form)->Images[3]->Path(), mine);
        FillEmailPage(form, server.Port());
        Email(form)->ToEd->setText("ann@example.org");
        QVERIFY(SendAndWait(form));

        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        for (const char* name : {"id_ed25519", "link.jpg", "notes.png"})
            QVERIFY2(program.messages[0].text.contains(name), qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 1);
        QByteArray mail = server.Message(0);
        QMap<QString, QByteArray> pictures = PictureHashes(mail);
        QCOMPARE(pictures.keys(), QStringList({"flower.jpg", "mine.png"}));
        QCOMPARE(pictures["mine.png"], Sha256(FileBytes(mine)));
        QVERIFY(!mail.contains(program.dir.path().toUtf8()));
    }

    void aRefusedAddressIsReportedAndTheListGoesOn() {
        SmtpServer server({"--refuse-recipient", "ben@example.org"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        UseList(form, WriteList(program, "ann@example.org\r\nben@example.org\ncara@example.org\r\n"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QVERIFY2(program.messages[0].text.startsWith("The server refused the recipient \"ben@example.org\": 550 "),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 2);
        QCOMPARE(program.progress->ProgressBar2->value(), 100);
        ShownReport report = TakeReport(form);
        QCOMPARE(report.summary, QString("Sent 2 of 3; 1 failed"));
        QCOMPARE(report.rows.size(), 1);
        QVERIFY2(report.rows[0].startsWith("2 | ben@example.org | ") && report.rows[0].contains("550"),
                 qPrintable(report.rows[0]));

        // The journal beside the list names each address with its outcome, the
        // refusal with the server's reply.
        const QStringList journal = QString::fromUtf8(FileBytes(program.dir.filePath("db/list.txt.journal")))
                                        .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(journal.size(), 3);
        const QStringList expected[] = {{"1", "sent", "ann@example.org"},
                                        {"2", "refused", "ben@example.org"},
                                        {"3", "sent", "cara@example.org"}};
        for (int i = 0; i < 3; ++i) {
            const QStringList fields = journal[i].split('\t');
            QCOMPARE(fields.size(), 5);
            QVERIFY2(QDateTime::fromString(fields[0], Qt::ISODate).isValid(), qPrintable(fields[0]));
            QCOMPARE(fields.mid(1, 3), expected[i]);
        }
        QVERIFY2(journal[1].section('\t', 4).startsWith("550 "), qPrintable(journal[1]));

        // Sending the list again starts a new journal.
        QVERIFY(SendAndWait(form));
        QCOMPARE(FileBytes(program.dir.filePath("db/list.txt.journal")).count('\n'), 3);

        // A folder in the journal's place: the journal is kept in the state folder, and
        // the person hears where; the letters still go out.
        QVERIFY(QFile::remove(program.dir.filePath("db/list.txt.journal")));
        QVERIFY(QDir(program.dir.path()).mkpath("db/list.txt.journal/taken"));
        program.messages.clear();
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(2));
        QVERIFY2(program.messages[0].text.startsWith("The send journal of this list cannot be kept safely") &&
                     program.messages[0].text.contains(qEnvironmentVariable("XDG_STATE_HOME") +
                                                       "/quillory/journals/list.txt-"),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 6);
    }

    // The next send of a list whose journal fits asks where to begin: resume sends only
    // the lines never tried, the failed ones only those that failed.
    void aListSentBeforeCanBeResumedOrRetried() {
        SmtpServer server({"--refuse-recipient", "ben@example.org"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        const QString list = WriteList(program, "ann@example.org\r\nben@example.org\r\ncara@example.org\r\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 2);
        QFile grown(list);
        QVERIFY(grown.open(QIODevice::Append));
        grown.write("dan@example.org\r\neve@example.org\r\n");
        grown.close();

        program.messages.clear();
        program.answer = QMessageBox::Yes;  // resume
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Send to the list"));
        QVERIFY2(program.messages[0].text.startsWith("This list was sent before: 2 already have the letter; 2 to "
                                                     "go. 1 failed and can be tried again."),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 4);
        QCOMPARE(server.Envelope(2)["rcpt_tos"].toString(), QString("dan@example.org"));
        QCOMPARE(server.Envelope(3)["rcpt_tos"].toString(), QString("eve@example.org"));

        program.messages.clear();
        program.answer = QMessageBox::Retry;  // the failed ones only: ben, refused again
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 4);
        QCOMPARE(program.messages.size(), size_t(2));  // the question and the warning
        QCOMPARE(TakeReport(form).summary, QString("Sent 0 of 1; 1 failed"));
        QStringList lines;
        for (const QString& entry :
             QString::fromUtf8(FileBytes(list + ".journal")).split('\n', Qt::SkipEmptyParts))
            lines << entry.section('\t', 1, 3);
        QCOMPARE(lines, QStringList({"1\tsent\tann@example.org", "2\trefused\tben@example.org",
                                     "3\tsent\tcara@example.org", "4\tsent\tdan@example.org",
                                     "5\tsent\teve@example.org", "2\trefused\tben@example.org"}));

        program.messages.clear();
        program.answer = QMessageBox::Cancel;
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(server.Received().size(), 4);

        // A list changed under its journal goes on by address, and the question names the
        // journal's lines about addresses the list no longer holds. Zoe stands on the line
        // where ben's refused address stood: for a list of bare addresses that is a mended one.
        WriteList(program, "ann@example.org\r\nzoe@example.org\r\n");
        program.messages.clear();
        program.answer = QMessageBox::Yes;
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.contains("1 already has the letter; 1 to go, 1 of them mended.") &&
                     program.messages[0].text.contains("5 lines of the journal name addresses that are not in "
                                                       "this list (such as \"ben@example.org\", "
                                                       "\"cara@example.org\", \"dan@example.org\")"),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 5);
        QCOMPARE(server.Envelope(4)["rcpt_tos"].toString(), QString("zoe@example.org"));
    }

    // A server that is down fails every address the same way: the general warning comes
    // once, the rest goes to the report window at the end.
    void aListToAServerThatIsDownGivesOneWarningAndOneReport() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, "1");  // nothing listens there
        UseList(form,
                WriteList(program, "ann@example.org\nben@example.org\ncara@example.org\ndan@example.org\n"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].caption, QString("Warning"));
        QCOMPARE(program.messages[0].text,
                 QString("Sending email failed.  Make sure you have an active internet connection."));
        QCOMPARE(program.messages[0].detail,
                 QString("Could not connect to the mail server \"127.0.0.1\" on port 1."));

        // The report window: the summary, a row per failure, the list copied as text.
        ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
        QVERIFY(report && report->isVisible());
        QCOMPARE(report->accessibleName(), QString("Send report"));
        report->CopyBtn->click();
        QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 5);
        QCOMPARE(copied[0], QString("Line\tAddress\tReason"));
        ShownReport shown = TakeReport(form);
        QCOMPARE(shown.summary, QString("Sent 0 of 4; 4 failed"));
        QCOMPARE(shown.rows.size(), 4);
        const char* addresses[] = {"ann", "ben", "cara", "dan"};
        for (int i = 0; i < 4; ++i) {
            const QString reason = "Could not connect to the mail server \"127.0.0.1\" on port 1.";
            QCOMPARE(shown.rows[i], QString("%1 | %2@example.org | %3").arg(i + 1).arg(addresses[i], reason));
            QCOMPARE(copied[i + 1], QString("%1\t%2@example.org\t%3").arg(i + 1).arg(addresses[i], reason));
        }
        // Long lists read with their thousands grouped.
        QCOMPARE(ListSendReport::SummaryText(9996, 10000, 4), QString("Sent 9,996 of 10,000; 4 failed"));
    }

    // Send pressed from the keyboard: once the report window is closed with Escape, the
    // focus is on Send again, not on a control the next Enter would work unasked.
    void theFocusIsBackOnSendAfterTheReport() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, "1");  // nothing listens there
        UseList(form, WriteList(program, "ann@example.org\nben@example.org\n"));
        Pages(form)->setCurrentWidget(Email(form));
        QPushButton* send = Email(form)->SendMailBtn;
        send->setFocus(Qt::TabFocusReason);
        QTest::keyClick(send, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([send] { return send->isEnabled(); }, kWaitMs));
        ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
        QVERIFY(report && report->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(report));
        QTest::keyClick(report, Qt::Key_Escape);
        QTRY_VERIFY(!form.findChild<LetterSender*>()->ReportWindow());
        form.activateWindow();  // as the desktop does when the report window has gone
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), send);
    }

    // While a list is sent at six a minute, the progress window shows whom a letter goes
    // to and its waiting line whole, and each bar's caption says what it measures, the
    // overall one with the time left.
    void theProgressWindowShowsItsLinesWholeAndWhatItsBarsMeasure() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        TLoadDlg& progress = *program.progress;
        {
            SmtpServer silent({"--silent"});
            StartListSendToASilentServer(program, silent);
            QTRY_COMPARE(progress.Edit2->text(), QString("To ann@example.org"));
            QCOMPARE(progress.Bar1Caption->text(), QString("This letter"));
            QCOMPARE(progress.Bar2Caption->text(), QString("All 2 letters"));
            QCOMPARE(progress.Bar1Caption->buddy(), progress.ProgressBar1);
            QCOMPARE(progress.Bar2Caption->buddy(), progress.ProgressBar2);
            QCOMPARE(progress.ProgressBar2->accessibleName(), QString("Overall progress"));
            QCOMPARE(progress.ProgressBar2->accessibleDescription(), QString("All 2 letters"));
            QTest::mouseClick(progress.Button1, Qt::LeftButton);  // Cancel
            QTRY_VERIFY_LONG(Email(form)->SendMailBtn->isEnabled());
        }
        QTRY_VERIFY(!progress.isVisible());
        QCOMPARE(progress.Bar2Caption->text(), QString("Overall"));
        if (auto* report = form.findChild<LetterSender*>()->ReportWindow()) report->CloseBtn->click();

        SmtpServer server({});
        FillEmailPage(form, server.Port());
        Preferences(form)->PacingEd->setText("6");
        QString waiting, waitingCaption;
        QObject watch;
        connect(progress.Edit2, &QLineEdit::textChanged, &watch, [&](const QString& detail) {
            if (detail.startsWith("Waiting ") && waiting.isEmpty()) {
                waiting = detail;
                waitingCaption = progress.Bar2Caption->text();
            }
        });
        program.messages.clear();
        Email(form)->SendMailBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!waiting.isEmpty(), kWaitMs);
        QVERIFY2(waitingCaption.startsWith("All 2 letters, about ") && waitingCaption.endsWith(" left"),
                 qPrintable(waitingCaption));
        QLineEdit* line = progress.Edit2;
        QVERIFY2(line->fontMetrics().horizontalAdvance(waiting) < line->contentsRect().width(),
                 qPrintable(QString("%1 in %2 pixels").arg(waiting).arg(line->contentsRect().width())));
        QTest::mouseClick(progress.Button1, Qt::LeftButton);
        QTRY_VERIFY_LONG(Email(form)->SendMailBtn->isEnabled());
    }

    void failuresAPersonCanMendAreExplained() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        {
            SmtpServer server({"--auth", "kate:right"});
            FillEmailPage(form, server.Port());
            Email(form)->UserEd->setText("kate");
            Email(form)->PassEd->setText("wrong");
            Email(form)->ToEd->setText("ann@example.org");
            QVERIFY(SendAndWait(form));
            QVERIFY2(program.messages.back().text.contains("user name or password"),
                     qPrintable(program.messages.back().text));
            Email(form)->PassEd->setText("right");
            QVERIFY(SendAndWait(form));
            QCOMPARE(server.Received().size(), 1);
        }
        {
            // A refused recipient is the server's answer, not a lost connection: the box
            // names the address and the server's reason.
            SmtpServer server({"--refuse-recipient", "ann@example.org"});
            Email(form)->PortEd->setText(server.Port());
            QVERIFY(SendAndWait(form));
            QCOMPARE(program.messages.back().caption, QString("Warning"));
            QCOMPARE(program.messages.back().text,
                     QString("The server refused the recipient \"ann@example.org\": 550 5.1.1 <ann@example.org>: "
                             "Recipient address rejected: no such user"));
            QCOMPARE(program.messages.back().detail, QString());
            QCOMPARE(server.Received().size(), 0);
        }
        Email(form)->UserEd->clear();
        Email(form)->PortEd->setText("1");  // nothing listens there
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.back().text,
                 QString("Sending email failed.  Make sure you have an active internet connection."));
        QCOMPARE(program.messages.back().detail,
                 QString("Could not connect to the mail server \"127.0.0.1\" on port 1."));
        Email(form)->ServerEd->clear();
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.back().text,
                 QString("Sending email failed.  Make sure you have an active internet connection."));
        QCOMPARE(program.messages.back().detail, QString("No mail server is set."));
        Email(form)->ServerEd->setText("127.0.0.1");
        Email(form)->PortEd->setText("port");
        QVERIFY(SendAndWait(form));
        QVERIFY(program.messages.back().text.contains("ort"));

        UseList(form, program.dir.filePath("db/none.txt"));
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.back().caption, QString("Error"));
        QCOMPARE(program.messages.back().text, QString("You must select a valid recipient list."));
    }

    // While a send runs the program stays responsive, but the letter cannot change under
    // it: loading a template and printing are refused with a sentence. Cancel ends the
    // transfer under way and the rest of the list.
    void cancelEndsASilentServerAndTheWholeList() {
        SmtpServer server({"--silent"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        StartListSendToASilentServer(program, server);
        QPushButton* send = Email(form)->SendMailBtn;
        QVERIFY(!send->isEnabled());

        LoadWithButton(form, program.Template("ENBusiness.htm"));
        Find<QAction>(form, "PrintBtn")->trigger();
        Find<QAction>(form, "PrintPreviewA")->trigger();
        QCOMPARE(program.messages.size(), size_t(3));
        QVERIFY2(program.messages[0].text.startsWith(
                     "A template cannot be loaded while the letter is being sent."),
                 qPrintable(program.messages[0].text));
        for (size_t i : {1, 2})
            QVERIFY(
                program.messages[i].text.startsWith("The letter cannot be printed while it is being sent."));
        QCOMPARE(form.windowTitle(), QString("Quillory Template [ENThankYou.htm]"));

        program.progress->Button1->click();
        QTRY_VERIFY_LONG(send->isEnabled());
        QCOMPARE(program.messages.size(), size_t(4));
        QCOMPARE(program.messages[3].caption, QString("Warning"));
        QCOMPARE(program.progress->Edit1->text(), QString("Sending email....1/2"));
        QVERIFY(!program.progress->isVisible());
        QCOMPARE(server.Received().size(), 0);
    }

    // Closing the window during a send cancels it without a report and closes once the
    // send has ended.
    void closingDuringASendCancelsItAndWaitsForItsEnd() {
        SmtpServer server({"--silent"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        QSignalSpy ended(&form, &TForm1::closedForGood);
        StartListSendToASilentServer(program, server);
        QVERIFY(!form.close());  // not yet: the send ends first
        QTRY_COMPARE_LONG(ended.count(), 1);
        QVERIFY(!form.isVisible());
        QVERIFY(program.messages.empty());
        QVERIFY(Email(form)->SendMailBtn->isEnabled());
        QVERIFY(ReadAll(program.dir.filePath("qlr.ini")).contains("[Email]"));
    }

    void aTimeLimitOfTheSettingsFileEndsTheWaitWithItsOwnSentence() {
        SmtpServer server({"--silent"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        Email(form)->ToEd->setText("ann@example.org");
        QFile settings(program.dir.filePath("qlr.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[SMTP time limits]\r\nConnect=1\r\n");
        settings.close();
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].text,
                 QString("No connection to the mail server \"127.0.0.1\" could be made within 1 second."));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    // Journals that cannot stay beside their list go to a state folder of the test's own.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    SendMailTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "send_mail_test.moc"
