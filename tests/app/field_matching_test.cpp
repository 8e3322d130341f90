// Match fields as a person uses it: an address-book export whose columns carry other
// names than the entry boxes, the dialog that opens when such a list is chosen, its
// combo boxes worked with keys, the choice kept for the list across a restart, and the
// preview, the check and the messages on a loopback SMTP server all following it.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTextDocumentFragment>

#include "app/email_page.h"
#include "app/field_matching_dialog.h"
#include "app/recipient_preview.h"
#include "inspected_message.h"
#include "program_fixture.h"
#include "smtp_server.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"

namespace {

RecipientPreview* Bar(QWidget& window) {
    return Find<RecipientPreview>(window, "RecipientPreview");
}

QString Shown(QWidget& window) {
    return Find<QLabel>(window, "RecipientPosition")->text();
}

QString CopyList(ProgramFixture& program, const QString& name) {
    const QString path = program.dir.filePath("db/" + name);
    QFile::remove(path);
    if (!QFile::copy(QString(QUILLORY_RECIPIENT_LISTS) + "/" + name, path)) qWarning("cannot copy %s", qPrintable(name));
    return path;
}

// Chooses "Use recipient list" and the list file with the page's browse button.
void ChooseList(TForm1& form, const QString& path) {
    Pages(form)->setCurrentWidget(Email(form));
    Email(form)->UseRecipientList->click();
    FileDialogs::SetResponder([path](const QString&, const QString&) { return path; });
    Email(form)->RecipListEd->BrowseButton()->click();
    FileDialogs::SetResponder({});
}

// The dialog's combo box for a box, found by its accessible name as a screen reader does.
QComboBox* Combo(FieldMatchingDialog& dialog, const QString& accessibleName) {
    for (QComboBox* combo : dialog.findChildren<QComboBox*>())
        if (combo->accessibleName() == accessibleName) return combo;
    return nullptr;
}

QStringList FilesIn(const QString& folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) files << it.next();
    return files;
}

const QString kName = QString::fromUtf8("Recipient\u2019s name");

}  // namespace

class FieldMatchingTest : public QObject {
    Q_OBJECT
private slots:
    // Both layouts of a Google Contacts export: the dialog opens by itself with the name
    // box filled by the first and last name together; OK keeps it, and every friend's
    // preview, greeting and subject carry their own name.
    void aGoogleExportGivesEachPersonTheirOwnLetter() {
        struct Case {
            const char* file;
            const char* greeting;  // the salutation box, with the column of the first name
            const char* joined;    // the name box's choice
            const char* names[3];
            const char* firsts[3];
            const char* addresses[3];
        } cases[] = {
            {"google_classic.csv",
             "Dear <!-- Given Name -->,",
             "Given Name + Family Name",
             {"Tom\u00E1s Ferreira", "Greta Olsen", "Hiro Tanaka"},
             {"Tom\u00E1s", "Greta", "Hiro"},
             {"tomas@example.org", "greta.olsen@example.com", "hiro@example.jp"}},
            {"google_contacts.csv",
             "Dear <!-- first name -->,",
             "First Name + Last Name",
             {"In\u00E8s Moreau", "Piotr Zieli\u0144ski", "Wanjiru Kamau"},
             {"In\u00E8s", "Piotr", "Wanjiru"},
             {"ines.moreau@example.fr", "piotr@example.pl", "wanjiru@example.ke"}},
        };
        for (const Case& c : cases) {
            SmtpServer server({});
            ProgramFixture program;
            TForm1& form = *program.form1;
            form.LoadTemplate(program.Template("ENBirthday.htm"));
            Box(form, 1101)->setText("Typed Name");
            Box(form, 1301)->setText(c.greeting);
            Email(form)->ServerEd->setText("127.0.0.1");
            Email(form)->PortEd->setText(server.Port());
            Email(form)->FromEd->setText("kate@example.org");
            Email(form)->SubjectEd->setText("For <!-- RecipientName --> (<!-- Address 1 - City -->)");
            ChooseList(form, CopyList(program, c.file));

            QTRY_VERIFY_LONG(Bar(form)->MatchingDialog() && Bar(form)->MatchingDialog()->isVisible());
            FieldMatchingDialog& dialog = *Bar(form)->MatchingDialog();
            QComboBox* name = Combo(dialog, kName);
            QVERIFY2(name, c.file);
            QCOMPARE(name->currentText(), QString(c.joined));
            QCOMPARE(dialog.SampleOf(1101)->text(), QString::fromUtf8(c.names[0]));
            QCOMPARE(Combo(dialog, "Your street")->currentText(), QString("(not filled)"));
            QTest::keyClick(name, Qt::Key_Return);  // OK is the default button
            QTRY_VERIFY(!Bar(form)->MatchingDialog());
            QCOMPARE(FilesIn(program.dir.filePath("field-matching")).size(), 1);

            for (int i = 0; i < 3; ++i) {
                if (i > 0) Bar(form)->NextA->trigger();
                QTRY_COMPARE(Shown(form), QString("%1 of 3: %2 <%3>")
                                              .arg(i + 1)
                                              .arg(QString::fromUtf8(c.names[i]), c.addresses[i]));
                const QString text = program.PaneText();
                QVERIFY2(text.contains(QString::fromUtf8(c.names[i])), qPrintable(text));
                QVERIFY2(text.contains("Dear " + QString::fromUtf8(c.firsts[i]) + ","), qPrintable(text));
            }
            QCOMPARE(Box(form, 1101)->text(), QString("Typed Name"));

            QVERIFY(SendAndWait(form));
            QVERIFY(program.messages.empty());
            // The person chose the columns: the check does not list those left out.
            for (const ShownMessage& check : program.checks)
                QVERIFY2(!check.text.contains("fill no entry box"), qPrintable(check.text));
            QCOMPARE(server.Received().size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(server.Envelope(i)["rcpt_tos"].toString(), QString(c.addresses[i]));
                QJsonObject message = Inspect(server.Message(i));
                // The template's charset lacks some letters, which it carries as references.
                const QString html = QTextDocumentFragment::fromHtml(message["html"].toString()).toPlainText();
                const QString own = QString::fromUtf8(c.names[i]);
                QVERIFY2(html.contains("Dear " + QString::fromUtf8(c.firsts[i]) + ","), qPrintable(html));
                QVERIFY2(html.contains(own) && !html.contains("Typed Name"), qPrintable(html));
                QVERIFY(message["subject"].toString().startsWith("For " + own + " ("));
            }
            QCOMPARE(Inspect(server.Message(0))["subject"].toString(),
                     QString(c.file) == "google_classic.csv" ? QString("For Tom\u00E1s Ferreira (Lisboa)")
                                                             : QString("For In\u00E8s Moreau (Valence)"));
        }
    }

    // The dialog worked with keys only: Escape the first time, then Alt+F on the Email
    // page; a combo box changed by typing and by Home; the choice holds in the preview and
    // after a restart, and the dialog does not open by itself again.
    void theChoiceIsMadeWithKeysAndKeptForTheList() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Box(form, 1101)->setText("Typed Name");
        const QString list = CopyList(program, "google_contacts.csv");
        ChooseList(form, list);
        QTRY_VERIFY_LONG(Bar(form)->MatchingDialog() && Bar(form)->MatchingDialog()->isVisible());
        QTest::keyClick(Bar(form)->MatchingDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!Bar(form)->MatchingDialog());
        QVERIFY(FilesIn(program.dir.filePath("field-matching")).isEmpty());
        // Without a choice the program's own match holds.
        QTRY_VERIFY_LONG(program.PaneText().contains(QString::fromUtf8("In\u00E8s Moreau")));

        QPushButton* button = Email(form)->MatchFieldsBtn;
        QCOMPARE(button->accessibleName(), QString("Match fields"));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(Bar(form)->MatchingDialog() && Bar(form)->MatchingDialog()->isVisible());
        FieldMatchingDialog& dialog = *Bar(form)->MatchingDialog();
        QComboBox* headline = Combo(dialog, "Headline");
        QComboBox* name = Combo(dialog, kName);
        QVERIFY(headline && name);
        QCOMPARE(headline->currentText(), QString("(not filled)"));
        QTest::keyClicks(headline, "Lab");
        QCOMPARE(headline->currentText(), QString("Labels"));
        QCOMPARE(dialog.SampleOf(1107)->text(), QString("* myContacts"));
        QTest::keyClick(name, Qt::Key_Home);
        QCOMPARE(name->currentText(), QString("(not filled)"));
        dialog.Buttons->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(!Bar(form)->MatchingDialog());

        QTRY_VERIFY_LONG(program.PaneText().contains("* myContacts"));
        QString text = program.PaneText();
        QVERIFY2(text.contains("Typed Name") && !text.contains(QString::fromUtf8("In\u00E8s Moreau")),
                 qPrintable(text));

        // A restart: the list keeps its columns, and choosing it again opens nothing.
        program.windows.reset();
        LaterRun later(program);
        later.form.LoadTemplate(program.Template("ENBirthday.htm"));
        ChooseList(later.form, list);
        QTRY_COMPARE(Shown(later.form), QString("1 of 3: ines.moreau@example.fr"));
        QTest::qWait(200);
        QVERIFY(!Bar(later.form)->MatchingDialog());
        RecipientTexts shown = Bar(later.form)->ShownEntries();
        QCOMPARE(shown.entries[1107], QString("* myContacts"));
        QVERIFY(!shown.entries.contains(1101));
        // Another template has choices of its own.
        later.form.LoadTemplate(program.Template("ENThankYou.htm"));
        QCOMPARE(Bar(later.form)->ShownEntries().entries[1101], QString::fromUtf8("In\u00E8s Moreau"));
    }

    // Match fields without a list with columns says why there is nothing to match.
    void withoutColumnsThereIsNothingToMatch() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Pages(form)->setCurrentWidget(Email(form));
        Email(form)->UseRecipientList->click();
        Email(form)->MatchFieldsBtn->click();
        Email(form)->RecipListEd->ShowPath(program.dir.filePath("db/sample.rcl"));
        Email(form)->MatchFieldsBtn->click();
        QCOMPARE(program.messages.size(), size_t(2));
        QVERIFY(program.messages[0].text.startsWith("Choose \"Use recipient list\""));
        QVERIFY2(program.messages[1].text.contains("one address a line"), qPrintable(program.messages[1].text));
        QVERIFY(!Bar(form)->MatchingDialog());
        Email(form)->SingleAddress->click();
        QVERIFY(!Email(form)->MatchFieldsBtn->isEnabled());
    }
};

QTEST_MAIN(FieldMatchingTest)
#include "field_matching_test.moc"
