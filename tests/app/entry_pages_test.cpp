// The entry pages as a person uses them: captions the template gives, long stored
// texts, keyboard moves between pages, and field keys and texts in the template's own
// charset.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "ui/file_chooser.h"
#include "app/templates_page.h"
#include "program_fixture.h"
#include "test_files.h"

namespace {

// Pairs the caption label and the edit box of one tag, found through the fixture's Label and Box
// helpers, so each check names a tag only once.
EntryBox Entry(TForm1& form, int tag) { return {tag, Label(form, tag), Box(form, tag)}; }

// Reads the Name text that assistive tools receive; with no accessible interface it returns an
// empty string, so a failed lookup shows up as a plain comparison failure.
QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

class EntryPagesTest : public QObject {
    Q_OBJECT
private slots:
    // Rewrites the companion file before loading so that caption 101 holds markup and stored text
    // 1201 runs past 40000 characters. It then checks that both come back unchanged.
    void captionsAreTextAndStoredTextsKeepEveryCharacter() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        QByteArray longText;
        while (longText.size() < 40000) longText += "forty thousand characters and more, ";
        // The loop stops after 1112 copies of the 36-character phrase (40032 bytes), so the text
        // is 40039 bytes long, and the end marker shows whether the tail survived.
        longText += "THE END";
        QByteArray companion = ReadAll(program.Template("ENThankYou.ini"));
        // QByteArray::replace changes nothing when the search text is absent, so a reworded
        // companion file shows up as a failed caption comparison below, not here.
        companion.replace("101=Recipient\xE2\x80\x99s name", "101=<b>Bold</b> caption");
        companion.replace("1201=21 Harbour Road", "1201=" + longText);
        WriteAll(program.Template("ENThankYou.ini"), companion);

        // The caption stored under 101 is expected on the label of entry 1101, and the text under
        // 1201 in the box of entry 1201.
        LoadWithButton(*program.form1, program.Template("ENThankYou.htm"));
        EntryBox box = Entry(form, 1101);
        QCOMPARE(box.label->text(), QString("<b>Bold</b> caption"));
        QCOMPARE(AccessibleName(box.label), QString("<b>Bold</b> caption"));
        // fromLatin1 is enough here because every byte of the long text is ASCII.
        QCOMPARE(Entry(form, 1201).edit->text(), QString::fromLatin1(longText));

        LoadWithButton(*program.form1, program.Template("ENBusiness.htm"));  // the texts of the old template go to its file
        QVERIFY(ReadAll(program.Template("ENThankYou.ini")).contains("1201=" + longText + "\r\n"));
        // Neither load may raise a message, even with the oversized text.
        QVERIFY(program.messages.empty());
    }

    void ctrlTabSkipsAHiddenPage() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        LoadWithButton(*program.form1, program.Template("ENBirthday.htm"));  // its second page is "Unused"
        QVERIFY(!Pages(form)->isTabVisible(1));
        // Clicking the tab, as a person would, makes page 0 current before the key moves start.
        QTest::mouseClick(Pages(form)->tabBar(), Qt::LeftButton, {}, Pages(form)->tabBar()->tabRect(0).center());
        QCOMPARE(Pages(form)->currentIndex(), 0);
        QLineEdit* first = Entry(form, 1101).edit;
        // The key goes to the edit box, so Ctrl+Tab must work from a focused child. Landing on
        // index 2 shows that hidden page 1 is skipped.
        QTest::keyClick(first, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(Pages(form)->currentIndex(), 2);
        // The reverse move starts from page 2's widget and must also pass over page 1.
        QTest::keyClick(Pages(form)->currentWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Pages(form)->currentIndex(), 0);

        LoadWithButton(*program.form1, program.Template("ENThankYou.htm"));  // a template that uses the page again
        // A page hidden for one template must be both visible and enabled once a later template
        // uses it.
        QVERIFY(Pages(form)->isTabVisible(1) && Pages(form)->isTabEnabled(1));
    }

    void accentedKeysAndDeclaredCharsetsWork() {
        ProgramFixture program;
        TForm1& form = *program.form1;
        // A Latin-9 template; its companion file in UTF-8 names the key in capitals.
        WriteAll(program.Template("ENLatin9.htm"),
                 "<html><head><meta charset=\"ISO-8859-15\"></head><body>"
                 "<p id=year><!-- A\xF1o --></p><p id=fixed>\xA4 10, c\xBDur, \xBCuvre</p></body></html>");
        WriteAll(program.Template("ENLatin9.ini"), "[Template]\r\n101=A\xC3\xB1o\r\nA\xC3\x91O=101\r\n");

        // The label is expected to read the companion file's UTF-8 caption, even though the
        // template itself declares another charset.
        LoadWithButton(*program.form1, program.Template("ENLatin9.htm"));
        QCOMPARE(Entry(form, 1101).label->text(), QString::fromUtf8("Año"));
        QLineEdit* year = Entry(form, 1101).edit;
        // Each press carries key code 0 and only text, so the box must insert characters from the
        // event text alone.
        for (QChar typed : QString::fromUtf8("Œuvre € 2026 中")) {  // keys whose text is the character
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(typed));
            QApplication::sendEvent(year, &press);
        }
        QCOMPARE(year->text(), QString::fromUtf8("Œuvre € 2026 中"));
        // Refresh rebuilds the preview, and WaitForNewest holds the test until that newest page is
        // loaded before any script runs.
        QTest::mouseClick(Button(form, "RefreshBtn1"), Qt::LeftButton);
        program.WaitForNewest();
        // The fixed paragraph, stored in the template's declared charset, must decode to these
        // characters.
        QCOMPARE(program.Evaluate("document.getElementById('fixed').innerText").toString(),
                 QString::fromUtf8("€ 10, cœur, Œuvre"));
        QCOMPARE(program.Evaluate("document.getElementById('year').innerText").toString(),
                 QString::fromUtf8("Œuvre € 2026 中"));
        // The preview must keep the charset the template declared.
        QCOMPARE(program.Evaluate("document.characterSet").toString().toLower(), QString("iso-8859-15"));
    }
};

// Registers the pane's scheme before the QApplication exists, then runs every slot with the
// command line passed through to QTest.
int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    EntryPagesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "entry_pages_test.moc"
