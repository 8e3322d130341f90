// A letter made without any window: a template loaded into a LetterSession and
// assembled from plain values, once for each recipient of a list.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "app/letter_session.h"
#include "copy_tree.h"
#include "test_files.h"

class LetterSessionTest : public QObject {
    Q_OBJECT
private slots:
    void aLetterForEachRecipientWithoutAWindow() {
        QTemporaryDir dir;
        CopyTree(QUILLORY_SOURCE_DATA, dir.path());
        LetterSession session(ProgramFolders::Beside(dir.path()));
        session.SetLanguageIndex(1);
        const QString variant = session.SelectTemplate(dir.filePath("templates/ENThankYou.htm"));
        QCOMPARE(variant, dir.filePath("templates/SPThankYou.htm"));
        QCOMPARE(session.CompanionFile(), dir.filePath("templates/SPThankYou.ini"));
        session.LoadCompanion();
        QVERIFY(session.ReadTemplate(variant));

        LetterValues values;
        values.entries = session.StoredEntries();  // pages 2 and 3 as the companion file keeps them
        values.entries[1101] = QString::fromUtf8("Señora Núñez");
        values.fixedDateText = "Sat Dec 12 18:00:00 2026";
        struct Case {
            QString name;
            QString expected;
        } cases[] = {{{}, QString::fromUtf8("Señora Núñez")},
                     {"Ana", "Ana"},
                     {QString::fromUtf8("Zoë"), QString::fromUtf8("Zoë")}};
        for (const Case& c : cases) {
            RecipientTexts recipient;
            if (!c.name.isEmpty()) recipient.entries[1101] = c.name;
            std::string letter = session.Assemble(values, false, LetterReader::Mail, recipient);
            QString text = QString::fromUtf8(letter);  // the template is written in UTF-8
            QVERIFY2(text.contains(c.expected), qPrintable(c.name));
            if (!c.name.isEmpty()) QVERIFY(!text.contains(QString::fromUtf8("Señora Núñez")));
            QVERIFY(text.contains("Sat Dec 12 18:00:00 2026"));
            QVERIFY(!text.contains(QString::fromUtf8(kInsertionMarkText)));
        }
        // The values themselves are left as they were, for the next recipient.
        QCOMPARE(values.entries[1101], QString::fromUtf8("Señora Núñez"));

        // A box names a column of the list as a field: each recipient's own cell fills it.
        values.entries[1301] = "Querida <!-- Nombre -->, <!-- nota -->";
        RecipientTexts lucia{{}, quillory::ColumnValues::Of({{"Nombre", "Lucía"}})};
        QString text = QString::fromUtf8(session.Assemble(values, false, LetterReader::Mail, lucia));
        QVERIFY2(text.contains(QString::fromUtf8("Querida Lucía, <!-- nota -->")), qPrintable(text));
        QCOMPARE(values.entries[1301], QString("Querida <!-- Nombre -->, <!-- nota -->"));
    }

    void entryTextsTravelWithTheCompanionFile() {
        QTemporaryDir dir;
        CopyTree(QUILLORY_SOURCE_DATA, dir.path());
        LetterSession session(ProgramFolders::Beside(dir.path()));
        session.SelectTemplate(dir.filePath("templates/ENThankYou.htm"));
        session.LoadCompanion();
        EntryTexts entries = session.StoredEntries();
        QCOMPARE(entries[1201], QString("21 Harbour Road"));
        QVERIFY(!entries.count(1101));  // the first page is the program's, not the template's
        entries[1201] = QString::fromUtf8("Calle Mayor 3, Niño");
        session.StoreEntries(entries);
        QVERIFY(ReadAll(session.CompanionFile()).contains("1201=Calle Mayor 3, Ni"));
        LetterSession later(ProgramFolders::Beside(dir.path()));
        later.SelectTemplate(dir.filePath("templates/ENThankYou.htm"));
        later.LoadCompanion();
        QCOMPARE(later.StoredEntries()[1201], QString::fromUtf8("Calle Mayor 3, Niño"));
    }

private:
    static constexpr const char* kInsertionMarkText = "<font color=\"blue\">|</font>";
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    LetterSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "letter_session_test.moc"
