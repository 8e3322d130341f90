#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

#include "app/entry_page.h"
#include "app/preferences_page.h"
#include "app/recipient_preview.h"
#include "program_fixture.h"
#include "ui/file_dialogs.h"
#include "ui/url_opener.h"

namespace {

RecipientPreview* Bar(QWidget& window) {
    return Find<RecipientPreview>(window, "RecipientPreview");
}

// A button of the bar, found by its accessible name as assistive technology finds it.
QToolButton* BarButton(QWidget& window, const QString& accessibleName) {
    for (QToolButton* button : Bar(window)->findChildren<QToolButton*>())
        if (button->accessibleName() == accessibleName) return button;
    qFatal("no button %s", qPrintable(accessibleName));
}

QString Shown(QWidget& window) {
    return Find<QLabel>(window, "RecipientPosition")->text();
}

// Chooses "Use recipient list" and the list file with the page's browse button.
void ChooseList(TForm1& form, const QString& path) {
    Email(form)->UseRecipientList->click();
    FileDialogs::SetResponder([path](const QString&, const QString&) { return path; });
    Email(form)->RecipListEd->BrowseButton()->click();
    FileDialogs::SetResponder({});
    QTRY_VERIFY_LONG(Shown(form).contains("@example.org"));
}

// The text of a PDF file, or of one of its pages.
QString PdfText(const QString& pdf, int page = 0) {
    QProcess text;
    QStringList arguments{pdf, "-"};
    if (page > 0)
        arguments = QStringList{"-f", QString::number(page), "-l", QString::number(page)} + arguments;
    text.start("pdftotext", arguments);
    text.waitForFinished(kWaitMs);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// What pdfinfo says of a PDF file: "Pages", "Title"...
QString PdfInfo(const QString& pdf, const QString& field) {
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(kWaitMs);
    QRegularExpressionMatch value = QRegularExpression("^" + field + ":\\s+(.*)$", QRegularExpression::MultilineOption)
                                        .match(QString::fromUtf8(info.readAllStandardOutput()));
    return value.hasMatch() ? value.captured(1).trimmed() : QString();
}

int PdfPageCount(const QString& pdf) {
    const QString pages = PdfInfo(pdf, "Pages");
    return pages.isEmpty() ? -1 : pages.toInt();
}

// Writes every recipient's letter with "Print all letters to PDF..." into `pdf`; gives
// the file the dialog proposed.
QString PrintAllTo(TForm1& form, const QString& pdf) {
    QString proposed;
    FileDialogs::SetResponder([pdf, &proposed](const QString& caption, const QString& start) {
        proposed = start;
        return caption == "Print all letters to PDF" ? pdf : QString();
    });
    BarButton(form, "Print all letters to PDF")->click();
    FileDialogs::SetResponder({});
    return proposed;
}

// Runs `act` on a visible top-level window of type Window until it returns true; the
// watch ends with `owner` at the latest.
template <class Window, class Act>
void WhenShown(QObject* owner, Act act) {
    auto* poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible() && act(*window)) {
                poll->deleteLater();
                return;
            }
    });
    poll->start(20);
}

const QByteArray kFriends =
    "Email,Recipient's name,Street,Town and postcode,Salutation\r\n"
    "anna@example.org,Anna Miller,8 Rose Street,Millbrook MB2 4RT,\"Dear Anna,\"\r\n"
    "bruno@example.org,Bruno Keller,Lindenweg 3,Seedorf 6462,\"Dear Bruno,\"\r\n"
    "carla@example.org,Carla Jim\xc3\xa9nez,\"Calle Mayor 12, 2\xc2\xba\",28013 Madrid,\"Dear Carla,\"\r\n";

}  // namespace

class RecipientPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void stepsThroughTheRecipientsByClickAndKey() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Box(form, 1101)->setText("Kim Box");
        Box(form, 1102)->setText("1 Box Lane");
        Box(form, 1104)->setText("Freedonia");
        Preferences(form)->SetRefreshPolicyIndex(static_cast<int>(RefreshPolicy::AsYouType));
        form.RefreshPreview();
        // Choosing list mode before a list: no bar yet.
        Email(form)->UseRecipientList->click();
        QVERIFY(!Bar(form)->isVisible());
        QTRY_VERIFY_LONG(program.PaneText().contains("Kim Box"));

        ChooseList(form, program.dir.filePath("db/friends.csv"));
        QCOMPARE(Shown(form), QString("1 of 3: Anna Miller <anna@example.org>"));
        QVERIFY(Bar(form)->isVisible());
        QVERIFY(!BarButton(form, "Previous recipient")->isEnabled());
        QTRY_VERIFY_LONG(program.PaneText().contains("Anna Miller"));

        BarButton(form, "Next recipient")->click();
        QCOMPARE(Shown(form), QString("2 of 3: Bruno Keller <bruno@example.org>"));
        QString bruno = program.PaneText();
        QVERIFY2(
            bruno.contains("Bruno Keller") && bruno.contains("Lindenweg 3") && bruno.contains("Dear Bruno,"),
            qPrintable(bruno));
        QVERIFY(!bruno.contains("Anna Miller") && !bruno.contains("Kim Box"));
        // A box the list has no column for keeps its text in every letter.
        QVERIFY(bruno.contains("Freedonia"));

        // The keys work wherever the focus is in the window, here in an entry box.
        Pages(form)->setCurrentIndex(0);
        QLineEdit* country = Box(form, 1104);
        country->setFocus();
        struct Step {
            Qt::Key key;
            QString shown, name;
        };
        const Step steps[] = {{Qt::Key_End, "3 of 3: Carla Jiménez <carla@example.org>", QString::fromUtf8("Carla Jiménez")},
                              {Qt::Key_PageUp, "2 of 3: Bruno Keller <bruno@example.org>", "Bruno Keller"},
                              {Qt::Key_Home, "1 of 3: Anna Miller <anna@example.org>", "Anna Miller"},
                              {Qt::Key_PageDown, "2 of 3: Bruno Keller <bruno@example.org>", "Bruno Keller"}};
        for (const Step& step : steps) {
            QTest::keyClick(country, step.key, Qt::AltModifier);
            QCOMPARE(Shown(form), step.shown);
            QTRY_VERIFY_LONG(program.PaneText().contains(step.name));
        }

        // Typing refreshes the letter of the recipient shown; the boxes keep their texts.
        QTest::keyClicks(country, " North");
        QTRY_VERIFY_LONG(program.PaneText().contains("Freedonia North"));
        QVERIFY(program.PaneText().contains("Bruno Keller"));
        QCOMPARE(Box(form, 1101)->text(), QString("Kim Box"));
        QCOMPARE(Box(form, 1102)->text(), QString("1 Box Lane"));

        // A single address: no bar, and the boxes' letter as before.
        Email(form)->SingleAddress->click();
        QTRY_VERIFY_LONG(!Bar(form)->isVisible());
        QTRY_VERIFY_LONG(program.PaneText().contains("Kim Box"));
        QTest::keyClick(country, Qt::Key_Home, Qt::AltModifier);
        QVERIFY(program.messages.empty());
    }

    // The list chosen in the real file dialog, by keyboard from the "..." button: the bar
    // shows its first recipient at once, and the focus is back on the button.
    void aListChosenInTheDialogShowsAtOnceAndTheFocusStaysOnTheButton() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Pages(form)->setCurrentWidget(Email(form));
        Email(form)->UseRecipientList->click();
        QToolButton* browse = Email(form)->RecipListEd->BrowseButton();
        browse->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), browse);
        const QString list = program.dir.filePath("db/friends.csv");
        WhenShown<QFileDialog>(&form, [list](QFileDialog& dialog) {
            dialog.selectFile(list);
            static_cast<QDialog&>(dialog).accept();  // as its Open button does
            return true;
        });
        QTest::keyClick(browse, Qt::Key_Space);
        QCOMPARE(Email(form)->RecipListEd->FileName(), list);
        QVERIFY(Bar(form)->isVisible());
        QCOMPARE(Shown(form), QString("1 of 3: Anna Miller <anna@example.org>"));
        QTRY_VERIFY_LONG(program.PaneText().contains("Dear Anna,"));
        form.activateWindow();  // as the desktop does when the dialog has gone
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::qWait(200);
        QCOMPARE(QApplication::focusWidget(), browse);
    }

    // Typing a part of a name or address into "Find recipient" (Ctrl+F) shows the first
    // recipient it fits; Enter goes on to the next, and past the last to the first.
    void findsARecipientByAPartOfTheNameOrAddress() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        ChooseList(form, program.dir.filePath("db/friends.csv"));
        Pages(form)->setCurrentIndex(0);
        QLineEdit* country = Box(form, 1104);
        country->setFocus();
        QTest::keyClick(country, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* find = Bar(form)->FindEd;
        QCOMPARE(QApplication::focusWidget(), find);
        QCOMPARE(find->accessibleName(), QString("Find recipient"));
        QTest::keyClicks(find, "KEL");
        QCOMPARE(Shown(form), QString("2 of 3: Bruno Keller <bruno@example.org>"));
        QTRY_VERIFY_LONG(program.PaneText().contains("Dear Bruno,"));

        QTest::keyClick(find, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(find, "example.org");
        QCOMPARE(Shown(form), QString("1 of 3: Anna Miller <anna@example.org>"));
        const char* next[] = {"2 of 3: Bruno Keller <bruno@example.org>", "3 of 3: Carla Jiménez <carla@example.org>",
                              "1 of 3: Anna Miller <anna@example.org>"};
        for (const char* shown : next) {
            QTest::keyClick(find, Qt::Key_Return);
            QCOMPARE(Shown(form), QString(shown));
        }
        QTest::keyClicks(find, "zzz");
        QCOMPARE(Shown(form), QString("1 of 3: Anna Miller <anna@example.org>"));
        QCOMPARE(find->accessibleDescription(),
                 QString("No recipient's name or address has \"example.orgzzz\"."));
        QVERIFY(program.messages.empty());
    }

    void followsTheListFileAndSaysWhatIsWrongWithIt() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        Box(form, 1101)->setText("Kim Box");
        const QString list = program.dir.filePath("db/list.csv");
        WriteAll(list, kFriends);
        ChooseList(form, list);
        BarButton(form, "Last recipient")->click();
        QCOMPARE(Shown(form), QString("3 of 3: Carla Jiménez <carla@example.org>"));

        // Saved with a recipient more before her, by replacing the file as editors do: she
        // stays shown. The saves in place below are followed as well.
        QByteArray longer = kFriends;
        longer.insert(longer.indexOf("carla@"), "dora@example.org,Dora Berg,,,\r\n");
        WriteAll(list + ".new", longer);
        QVERIFY(QFile::remove(list) && QFile::rename(list + ".new", list));
        QTRY_COMPARE_LONG(Shown(form), QString("4 of 4: Carla Jiménez <carla@example.org>"));

        struct Broken {
            QByteArray bytes;
            QString said;
        };
        const Broken broken[] = {
            {"Email,Recipient's name\r\n\"anna@example.org,Anna Miller\r\n", "closing quote is missing"},
            {"Name,Street\r\nAnna Miller,8 Rose Street\r\n", "no address column"},
            {"Email,Recipient's name\r\n", "has no recipients"},
        };
        for (const Broken& file : broken) {
            WriteAll(list, file.bytes);
            QTRY_VERIFY2_WITH_TIMEOUT(Shown(form).contains(file.said), qPrintable(Shown(form)), kWaitMs);
            QVERIFY(Bar(form)->isVisible());
            QVERIFY(!BarButton(form, "Next recipient")->isEnabled());
            QVERIFY(!BarButton(form, "Print all letters to PDF")->isEnabled());
            QTRY_VERIFY_LONG(program.PaneText().contains("Kim Box"));
        }
        // A path typed that names no file.
        QLineEdit* path = Email(form)->RecipListEd->Edit();
        path->setFocus();
        QTest::keyClicks(path, ".old");
        QCOMPARE(Shown(form), "The recipient list " + list + ".old cannot be read.");
        QVERIFY(program.messages.empty());
    }

    void printsTheLetterShownOrEveryLetterIntoOnePdf() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENBirthday.htm"));
        // A letter body long enough for more than one page.
        const QString body = program.dir.filePath("letters/long.txt");
        WriteAll(body,
                 QByteArray("<p>Many happy returns, and a long story from the lake.</p>\r\n").repeated(90));
        for (EntryPage* page : form.findChildren<EntryPage*>())
            if (page->LetterOpenEd) page->LetterOpenEd->ShowPath(body);
        ChooseList(form, program.dir.filePath("db/friends.csv"));
        BarButton(form, "Next recipient")->click();
        // Preview, then its "Save as PDF..." writes what Print prints.
        const QString shown = program.dir.filePath("shown.pdf");
        FileDialogs::SetResponder([shown](const QString&, const QString&) { return shown; });
        WhenShown<QPrintPreviewDialog>(&form, [](QPrintPreviewDialog& preview) {
            for (QAction* action : preview.findChild<QToolBar*>()->actions())
                if (action->text() == "Save as PDF...") action->trigger();
            preview.reject();
            return true;
        });
        Button(form, "PreviewBtn1")->click();
        FileDialogs::SetResponder({});
        const QString text = PdfText(shown);
        QVERIFY2(text.contains("Bruno Keller") && !text.contains("Anna Miller"), qPrintable(text));

        const int pagesOfALetter = PdfPageCount(shown);
        QVERIFY(pagesOfALetter > 1);

        // The list saved anew while the letters are printed: they are the letters of the
        // list as it was when printing began.
        const QString list = program.dir.filePath("db/friends.csv");
        WhenShown<QProgressDialog>(&form, [list](QProgressDialog& progress) {
            if (progress.value() < 1) return false;
            WriteAll(list, "Email,Recipient's name\r\nzed@example.org,Zed Later\r\n");
            return true;
        });
        const QString pdf = program.dir.filePath("letters.pdf");
        // The end is said, with a button that opens the file: here the desktop has no
        // program for it, and the person hears where the file is.
        QList<QUrl> opened;
        UrlOpener::SetOpener([&opened](const QUrl& url) {
            opened << url;
            return false;
        });
        program.answer = QMessageBox::Open;
        // The file proposed lies beside the list, named after the template and the list.
        QCOMPARE(PrintAllTo(form, pdf), program.dir.filePath("db/ENBirthday - friends.pdf"));
        UrlOpener::SetOpener({});
        QCOMPARE(program.messages.size(), size_t(2));
        QCOMPARE(program.messages[0].caption, QString("Print all letters to PDF"));
        QCOMPARE(program.messages[0].text, QString("3 letters written to letters.pdf."));
        QCOMPARE(StatusPanel(form, 0)->text(), QString("3 letters written to letters.pdf"));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(pdf)}));
        QCOMPARE(program.messages[1].text,
                 "No program that opens PDF files was found on this computer, so the file cannot be opened from "
                 "here. It is \"letters.pdf\" in the folder \"" + program.dir.path() + "\".");
        program.messages.clear();
        program.answer = QMessageBox::Ok;
        // Each letter on pages of its own, in list order.
        QCOMPARE(PdfPageCount(pdf), 3 * pagesOfALetter);
        QCOMPARE(PdfInfo(pdf, "Title"), QString("ENBirthday - friends"));
        const QString names[] = {"Anna Miller", "Bruno Keller", QString::fromUtf8("Carla Jiménez")};
        for (int page = 1; page <= 3 * pagesOfALetter; ++page) {
            const int recipient = (page - 1) / pagesOfALetter;
            const QString pageText = PdfText(pdf, page);
            const bool first = (page - 1) % pagesOfALetter == 0;
            for (int other = 0; other < 3; ++other)
                QVERIFY2(pageText.contains(names[other]) == (first && other == recipient),
                         qPrintable(pageText));
        }
        QVERIFY(!PdfText(pdf).contains("Zed Later"));
        // Then the pane shows the letter of the list as it is now.
        QTRY_COMPARE_LONG(Shown(form), QString("1 of 1: Zed Later <zed@example.org>"));
        QTRY_VERIFY_LONG(program.PaneText().contains("Zed Later"));

        // A file that cannot be written is said; nothing is left of it.
        const QString nowhere = program.dir.filePath("no-such-folder/letters.pdf");
        PrintAllTo(form, nowhere);
        QCOMPARE(program.messages.size(), size_t(1));
        QVERIFY2(program.messages[0].text.startsWith("The letters could not be written to " + nowhere),
                 qPrintable(program.messages[0].text));
        QVERIFY(!QFile::exists(nowhere));
    }

    void cancellingLeavesTheFileAsItWas() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        form.LoadTemplate(program.Template("ENThankYou.htm"));
        QByteArray list = "Email\r\n";
        for (int i = 1; i <= 40; ++i) list += "friend" + QByteArray::number(i) + "@example.org\r\n";
        WriteAll(program.dir.filePath("db/many.csv"), list);
        ChooseList(form, program.dir.filePath("db/many.csv"));
        QCOMPARE(Shown(form), QString("1 of 40: friend1@example.org"));
        const QString pdf = program.dir.filePath("letters.pdf");
        WriteAll(pdf, "an older file");
        int shownAt = -1;
        WhenShown<QProgressDialog>(&form, [&shownAt](QProgressDialog& progress) {
            if (progress.value() < 2) return false;
            shownAt = progress.value();
            for (QPushButton* button : progress.findChildren<QPushButton*>())
                if (button->text() == "Cancel") button->click();
            return true;
        });
        PrintAllTo(form, pdf);
        QVERIFY(shownAt >= 2 && shownAt < 40);
        QCOMPARE(ReadAll(pdf), QByteArray("an older file"));
        QVERIFY(program.messages.empty());
    }
};

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    RecipientPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "recipient_preview_test.moc"
