// What the journal of a list send lets a person trust, through the Email page and a
// loopback SMTP server: contacts without an address get no letter and are counted
// apart, a message whose answer never came is shown apart and not sent again unasked,
// "Start again" in a read-only folder starts a journal of its own elsewhere, a list
// mended in the table editor goes on with those who do not have the letter, and the
// report says where the journal is when no program can open its folder.
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/email_page.h"
#include "app/letter_sender.h"
#include "app/list_send_report_window.h"
#include "app/preferences_page.h"
#include "app/recipient_list_editor.h"
#include "app/recipient_table_editor.h"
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

QString WriteFile(const QString& path, const QByteArray& bytes) {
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

QStringList Recipients(const SmtpServer& server) {
    QStringList to;
    for (int i = 0; i < server.Received().size(); ++i) to << server.Envelope(i)["rcpt_tos"].toString();
    return to;
}

// The report window the send ended with: its summary and rows (cells joined by " | ").
struct ShownReport {
    QString summary;
    QStringList rows;
};
ShownReport ReportOf(TForm1& form) {
    ShownReport shown;
    ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
    if (!report || !report->isVisible()) return shown;
    shown.summary = report->Summary->text();
    for (int row = 0; row < report->Failures->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < report->Failures->columnCount(); ++column)
            cells << report->Failures->item(row, column)->text();
        shown.rows << cells.join(" | ");
    }
    return shown;
}

// The outcome words of the journal's lines, in order.
QStringList Outcomes(const QString& journal) {
    QStringList outcomes;
    for (const QString& line : QString::fromUtf8(ReadBytes(journal)).split('\n', Qt::SkipEmptyParts))
        outcomes << line.section('\t', 1, 3);
    return outcomes;
}

// A folder that nobody may write in, root included (an immutable folder, where the mode
// alone does not stop root); undone when it goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(folder) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        if (Writable()) immutable_ = QProcess::execute("chattr", {"+i", folder}) == 0;
        made_ = !Writable();
    }
    ~ReadOnlyFolder() {
        if (immutable_) QProcess::execute("chattr", {"-i", folder_});
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool Made() const { return made_; }

private:
    bool Writable() const {
        QFile probe(folder_ + "/.probe");
        if (!probe.open(QIODevice::WriteOnly)) return false;
        probe.remove();
        return true;
    }
    QString folder_;
    bool immutable_ = false, made_ = false;
};

// A message as its reader shows it, read with Python's e-mail parser: the subject, the
// letter's HTML and a line "<file name> <SHA-256>" per picture.
QString MessageAsRead(const QByteArray& message) {
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import email, email.policy, hashlib, sys\n"
                  "m = email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.default)\n"
                  "print(m['subject'])\n"
                  "for p in m.walk():\n"
                  "    if p.get_content_type() == 'text/html': print(p.get_content())\n"
                  "    if p.get_content_maintype() == 'image':\n"
                  "        print(p.get_filename(), hashlib.sha256(p.get_content()).hexdigest())\n"});
    python.write(message);
    python.closeWriteChannel();
    python.waitForFinished(kWaitMs);
    return QString::fromUtf8(python.readAllStandardOutput());
}

}  // namespace

class ListSendJournalTest : public QObject {
    Q_OBJECT
private slots:
    // A list send that stopped after its first message (the journal as a kill leaves it)
    // goes on with the letter as it was when it began: a headline typed, a picture
    // changed on disk and a pace set since do not reach those still to go. The question
    // says when the send stopped and how far it got, and names exactly its buttons.
    void aResumeSendsTheLetterAsItWasWhenTheSendBegan() {
        SmtpServer server({});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        FillEmailPage(form, server.Port());
        Email(form)->SubjectEd->setText("Happy birthday");
        Box(form, 1107)->setText("The headline the send began with");
        const QByteArray cake = ReadBytes(program.Template("cake.jpg"));
        const QString list = WriteFile(program.dir.filePath("db/three.txt"),
                                       "ann@example.org\nben@example.org\ncara@example.org\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 3);
        const QByteArray journal = ReadBytes(list + ".journal");
        WriteFile(list + ".journal", journal.left(journal.indexOf('\n') + 1));

        Box(form, 1107)->setText("A headline typed since");
        Email(form)->SubjectEd->setText("A subject typed since");
        WriteFile(program.Template("cake.jpg"), ReadBytes(program.Template("flower.jpg")));
        Preferences(form)->PacingEd->setText("1");  // at one a minute the rest would not come in time
        program.messages.clear();
        program.answer = QMessageBox::Yes;  // go on with those still to go
        QVERIFY(SendAndWait(form));
        QVERIFY(!program.messages.empty());
        const QString question = program.messages[0].text;
        QVERIFY2(question.contains("This list was sent before: 1 already has the letter; 2 to go. It stopped less "
                                   "than a minute ago after 1 of 3. Go on with those still to go or start again "
                                   "from the top?"),
                 qPrintable(question));
        QCOMPARE(Recipients(server).mid(3), QStringList({"ben@example.org", "cara@example.org"}));
        const QString cakeLine = "cake.jpg " + QCryptographicHash::hash(cake, QCryptographicHash::Sha256).toHex();
        for (int i = 3; i < 5; ++i) {
            const QString read = MessageAsRead(server.Message(i));
            QVERIFY2(read.startsWith("Happy birthday\n") && read.contains("The headline the send began with") &&
                         !read.contains("typed since") && read.contains(cakeLine),
                     qPrintable(read));
        }

        // A record whose copy of a picture has gone since: said, and nothing is sent.
        WriteFile(list + ".journal", journal.left(journal.indexOf('\n') + 1));
        QDirIterator copies(list + ".send/files", {"cake.jpg"}, QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(copies.hasNext());
        QVERIFY(QFile::remove(copies.next()));
        program.messages.clear();
        QVERIFY(SendAndWait(form));
        QVERIFY(program.messages.size() >= 2);
        QVERIFY2(program.messages.back().text.contains("lacks its copy of the picture") &&
                     program.messages.back().text.contains("Nothing was sent"),
                 qPrintable(program.messages.back().text));
        QCOMPARE(server.Received().size(), 5);

        // Start again: a new record of the letter as the boxes hold it now.
        program.answer = QMessageBox::Ok;
        Preferences(form)->PacingEd->clear();
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 8);
        QVERIFY(MessageAsRead(server.Message(7)).contains("A headline typed since"));
    }

    // A resume goes out through the account the send began with, with that account's
    // password, though the Email page names another account by now.
    void aResumeLogsInAsTheAccountTheSendBeganWith() {
        SmtpServer server({"--auth", "kate:right"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.Timer2Timer();
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        QTest::keyClicks(Email(form)->UserEd, "kate");
        QTest::keyClicks(Email(form)->PassEd, "right");
        const QString list = WriteFile(program.dir.filePath("db/two.txt"), "ann@example.org\nben@example.org\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QCOMPARE(server.Received().size(), 2);
        const QByteArray journal = ReadBytes(list + ".journal");
        WriteFile(list + ".journal", journal.left(journal.indexOf('\n') + 1));

        Email(form)->UserEd->selectAll();
        QTest::keyClicks(Email(form)->UserEd, "someone.else");
        program.messages.clear();
        program.answer = QMessageBox::Yes;  // go on with those still to go
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server).mid(2), QStringList({"ben@example.org"}));
    }

    // A Google Contacts export where some contacts have a phone number only: they get no
    // letter, no empty address ever reaches the server, and the report, the journal and
    // the next question count them apart from those sent and those that failed.
    void contactsWithoutAnAddressGetNoLetterAndAreCountedApart() {
        SmtpServer server({"--refuse-recipient", "ben.okafor@example.net"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        const QString list = WriteFile(
            program.dir.filePath("db/contacts.csv"),
            "First Name,Last Name,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n"
            "Anna,Berg,* Home,anna.berg@example.org,Mobile,+46 70 123 45 67\r\n"
            "Lars,Holm,,,Mobile,+46 70 765 43 21\r\n"
            "Ben,Okafor,* Work,ben.okafor@example.net,,\r\n"
            "Mia,Sand,,,Home,+46 8 555 12 12\r\n"
            "Cora,Lind,* Home,cora.lind@example.org,,\r\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));

        QCOMPARE(Recipients(server), QStringList({"anna.berg@example.org", "cora.lind@example.org"}));
        ShownReport report = ReportOf(form);
        QCOMPARE(report.summary, QString("Sent 2 of 5; 1 failed; 2 skipped"));
        QCOMPARE(report.rows.size(), 3);
        QVERIFY2(report.rows[0].startsWith("3 | ben.okafor@example.net | "), qPrintable(report.rows[0]));
        QCOMPARE(report.rows[1], QString("2 |  | Skipped: no address, so no letter"));
        QCOMPARE(report.rows[2], QString("4 |  | Skipped: no address, so no letter"));
        QCOMPARE(Outcomes(list + ".journal"),
                 QStringList({"1\tsent\tanna.berg@example.org", "2\tskipped\t", "3\trefused\tben.okafor@example.net",
                              "4\tskipped\t", "5\tsent\tcora.lind@example.org"}));

        program.messages.clear();
        program.answer = QMessageBox::Cancel;
        QVERIFY(SendAndWait(form));
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.startsWith("This list was sent before: 2 already have the letter; 0 to "
                                                     "go. 1 failed and can be tried again. 2 contacts have no "
                                                     "address and get no letter."),
                 qPrintable(program.messages[0].text));
    }

    // The server takes the whole message on a kept connection and the connection drops
    // before its answer: the letter may have arrived. The report and the next question
    // show it apart; "failed ones only" leaves it alone, and it goes again only when the
    // person asks for the unknown ones too.
    void aMessageWhoseAnswerNeverCameIsShownApartAndSentAgainOnlyWhenAsked() {
        SmtpServer server({"--drop-after-message", "ben@example.org", "--refuse-recipient", "cara@example.org"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        QTest::keyClick(Preferences(form)->CBKeepConnection, Qt::Key_Space);
        QVERIFY(Preferences(form)->CBKeepConnection->isChecked());
        const QString list = WriteFile(program.dir.filePath("db/list.txt"),
                                       "ann@example.org\nben@example.org\ncara@example.org\ndan@example.org\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server), QStringList({"ann@example.org", "ben@example.org", "dan@example.org"}));
        ShownReport report = ReportOf(form);
        QCOMPARE(report.summary, QString("Sent 2 of 4; 1 failed; 1 unknown"));
        QCOMPARE(report.rows.size(), 2);
        QVERIFY2(report.rows[0].startsWith("3 | cara@example.org | "), qPrintable(report.rows[0]));
        QVERIFY2(report.rows[1].startsWith("2 | ben@example.org | Outcome unknown: the server had the whole "
                                           "message, but no answer came"),
                 qPrintable(report.rows[1]));
        QVERIFY(Outcomes(list + ".journal").contains("2\tunknown\tben@example.org"));

        program.messages.clear();
        program.answer = QMessageBox::Retry;  // the failed ones only
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages[0].text.contains("1 failed and can be tried again. For 1 the outcome is "
                                                   "unknown: the server had the whole message"),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 3);  // cara refused again, ben left alone

        program.messages.clear();
        program.answer = QMessageBox::YesToAll;  // the failed and the unknown ones
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server).mid(3), QStringList({"ben@example.org"}));

        // A single letter whose answer never came says so, instead of calling it failed.
        Email(form)->SingleAddress->click();
        Email(form)->ToEd->setText("ben@example.org");
        program.messages.clear();
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server).size(), 5);
        QCOMPARE(program.messages.size(), size_t(1));
        QCOMPARE(program.messages[0].text, QString("The mail server had the whole message, but the connection "
                                                   "ended before it confirmed it: the letter may or may not have "
                                                   "arrived."));
    }

    // An old journal, still writable, beside a list whose folder is read-only: "Start
    // again" does not append to it. The new journal is kept in the state folder, the
    // person hears where, and the next question counts the new send only.
    void startAgainInAReadOnlyFolderKeepsAFreshJournalInTheStateFolder() {
        SmtpServer server({"--refuse-recipient", "ben@example.org"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        QVERIFY(QDir(program.dir.path()).mkpath("shared"));
        const QString list =
            WriteFile(program.dir.filePath("shared/list.txt"), "ann@example.org\nben@example.org\ncara@example.org\n");
        const QByteArray old = "2026-11-02T09:00:00Z\t1\tsent\tann@example.org\t\n"
                               "2026-11-02T09:00:01Z\t2\tsent\tben@example.org\t\n"
                               "2026-11-02T09:00:02Z\t3\tfailed\tcara@example.org\tThe connection was lost.\n";
        WriteFile(list + ".journal", old);
        UseList(form, list);
        ReadOnlyFolder readOnly(program.dir.filePath("shared"));
        if (!readOnly.Made()) QSKIP("no read-only folder can be made here");

        program.answer = QMessageBox::Ok;  // start again
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server), QStringList({"ann@example.org", "cara@example.org"}));
        QCOMPARE(ReadBytes(list + ".journal"), old);
        QCOMPARE(program.messages.size(), size_t(3));  // the question, the journal's place, ben's refusal
        const QString state = qEnvironmentVariable("XDG_STATE_HOME") + "/quillory/journals/";
        QVERIFY2(program.messages[1].text.contains("so it is kept in \"" + state + "list.txt-"),
                 qPrintable(program.messages[1].text));
        const QString kept = program.messages[1].text.section('"', 1, 1);
        QCOMPARE(Outcomes(kept), QStringList({"1\tsent\tann@example.org", "2\trefused\tben@example.org",
                                              "3\tsent\tcara@example.org"}));

        program.messages.clear();
        program.answer = QMessageBox::Retry;
        QVERIFY(SendAndWait(form));
        QVERIFY2(program.messages[0].text.startsWith("This list was sent before: 2 already have the letter; 0 to "
                                                     "go. 1 failed and can be tried again."),
                 qPrintable(program.messages[0].text));
        QCOMPARE(server.Received().size(), 2);  // only ben was tried, and refused again
        QCOMPARE(ReadBytes(list + ".journal"), old);
        QCOMPARE(Outcomes(kept).size(), 4);
    }

    // Two mistyped addresses are mended in the table editor and the list saved: the
    // journal stays, and the next send asks, naming the two lines about the old
    // addresses, and sends to the two mended addresses only.
    void aListMendedInTheTableEditorGoesOnWithThoseWithoutTheLetter() {
        SmtpServer server({"--refuse-recipient", "ben@exmaple.org,dora@example.ogr"});
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, server.Port());
        const QString list = WriteFile(program.dir.filePath("db/friends.csv"),
                                       "Display Name,Primary Email\r\n"
                                       "Ann Lee,ann@example.org\r\n"
                                       "Ben Roe,ben@exmaple.org\r\n"
                                       "Cara Diaz,cara@example.org\r\n"
                                       "Dora Fry,dora@example.ogr\r\n");
        UseList(form, list);
        QVERIFY(SendAndWait(form));
        QCOMPARE(Recipients(server), QStringList({"ann@example.org", "cara@example.org"}));
        if (auto* report = form.findChild<LetterSender*>()->ReportWindow()) report->CloseBtn->click();

        TForm4& editor = program.windows->RecipientListEditor();
        Email(form)->RecipEdBtn->click();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.ShowsTable());
        QTableWidget* grid = editor.TableEditor->Grid;
        for (auto [row, address] : {std::pair {1, "ben@example.org"}, std::pair {3, "dora@example.org"}}) {
            QTableWidgetItem* cell = grid->item(row, 1);
            grid->scrollToItem(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(cell).center());
            QTest::keyClick(grid, Qt::Key_Return);  // starts editing the cell
            QWidget* cellEditor = QApplication::focusWidget();
            QVERIFY(cellEditor && cellEditor != grid);
            QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(cellEditor, address);
            QTest::keyClick(cellEditor, Qt::Key_Return);
            QTRY_COMPARE(cell->text(), QString(address));
        }
        FileDialogs::SetResponder([list](const QString&, const QString&) { return list; });
        editor.BitBtn2->click();  // Save
        FileDialogs::SetResponder({});
        QVERIFY(ReadBytes(list).contains("ben@example.org"));
        editor.BitBtn3->click();  // Close
        QCOMPARE(Outcomes(list + ".journal").size(), 4);  // saving kept the journal

        program.messages.clear();
        program.answer = QMessageBox::Yes;  // resume with those still to go
        QVERIFY(SendAndWait(form));
        QVERIFY(!program.messages.empty());
        const QString question = program.messages[0].text;
        QVERIFY2(question.startsWith("This list was sent before: 2 already have the letter; 2 to go, 2 of them mended.") &&
                     question.contains("2 lines of the journal name addresses that are not in this list (such as "
                                       "\"ben@exmaple.org\", \"dora@example.ogr\")"),
                 qPrintable(question));
        QCOMPARE(Recipients(server).mid(2), QStringList({"ben@example.org", "dora@example.org"}));
    }

    // Without a program that opens folders, "Open the journal's folder" says so in
    // plain words and names the folder.
    void theJournalsFolderIsNamedWhenNoProgramCanOpenIt() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        FillEmailPage(form, "1");  // nothing listens there: the send ends with a report
        UseList(form, WriteFile(program.dir.filePath("db/list.txt"), "ann@example.org\n"));
        QVERIFY(SendAndWait(form));
        ListSendReportWindow* report = form.findChild<LetterSender*>()->ReportWindow();
        QVERIFY(report && report->isVisible());

        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", emptyPath.path().toUtf8());
        for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP"}) qunsetenv(name);
        program.messages.clear();
        QTest::mouseClick(report->JournalFolderBtn, Qt::LeftButton);
        qputenv("PATH", path);
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.startsWith("No program that opens folders was found on this computer") &&
                     program.messages[0].text.contains("The send journal is \"list.txt.journal\" in the folder \"" +
                                                       program.dir.filePath("db") + "\"."),
                 qPrintable(program.messages[0].text));
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    // Journals that cannot stay beside their list go to a state folder of the test's own.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    ListSendJournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "list_send_journal_test.moc"
