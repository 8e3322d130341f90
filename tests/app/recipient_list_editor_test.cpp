#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/recipient_list_editor.h"
#include "app/recipient_table_editor.h"
#include "engine/recipient_table.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::string Bytes(const QByteArray& bytes) {
    return bytes.toStdString();
}

QByteArray Fixture(const QString& name) {
    return ReadAll(QString(QUILLORY_RECIPIENT_LISTS) + "/" + name);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Rows as readable lines, so that a failed comparison shows the row that differs.
QStringList RowLines(const std::vector<std::vector<std::string>>& rows) {
    QStringList lines;
    for (const auto& row : rows) {
        QStringList fields;
        for (const std::string& field : row) fields << QString::fromStdString(field);
        lines << fields.join(" | ");
    }
    return lines;
}

// Types the text key by key, letters beyond ASCII as a keyboard layout sends them.
void TypeText(QWidget* widget, const QString& text) {
    for (QChar letter : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), {});
}

// Clicks the cell, opens its editor with Enter, replaces its text by typing and commits it
// with Return, as a person does.
void TypeIntoCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->scrollToItem(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualItemRect(grid->item(row, column)).center());
    QCOMPARE(grid->currentRow(), row);
    QCOMPARE(grid->currentColumn(), column);
    QTest::keyClick(grid, Qt::Key_Return);
    QWidget* cellEditor = QApplication::focusWidget();
    QVERIFY(cellEditor && cellEditor != grid);
    QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
    TypeText(cellEditor, text);
    QTest::keyClick(cellEditor, Qt::Key_Return);
    QTRY_COMPARE(grid->item(row, column)->text(), text);
}

struct ListEditor {
    ListEditor() {
        QDir(dir.path()).mkpath("db");
        MessageBoxes::SetResponder([this](const QString& caption, const QString& text) {
            questions << caption + ": " + text;
            return answer;
        });
        form.SetRecipientListPath([this] { return chosenList; });
        FileDialogs::SetResponder([this](const QString& caption, const QString& start) {
            dialogs << caption + ": " + start;
            return saveAs;
        });
    }
    ~ListEditor() {
        MessageBoxes::SetResponder({});
        FileDialogs::SetResponder({});
    }

    // Shows the window on a copy of the fixture, chosen as the Email page's list.
    void ShowList(const QString& fixture) {
        chosenList = dir.filePath("db/" + fixture);
        WriteFile(chosenList, Fixture(fixture));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }
    QTableWidget* Grid() const { return form.TableEditor->Grid; }

    QTemporaryDir dir;
    TForm4 form{dir.path()};
    QString chosenList;
    QString saveAs;
    QStringList questions;
    QStringList dialogs;  // the file dialogs asked, with the file or folder each started at
    QMessageBox::StandardButton answer = QMessageBox::Save;
};

}  // namespace

class RecipientListEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Save (Ctrl+S) writes the list to its own file without asking where; Save as
    // (Ctrl+Shift+S) asks, starting at the list's own file, and the list then belongs there.
    // A list typed anew has no file yet: Save asks too, starting in the lists' folder.
    void saveWritesTheListsOwnFileAndSaveAsAsks() {
        ListEditor editor;
        editor.chosenList = editor.dir.filePath("db/list.txt");
        WriteFile(editor.chosenList, "a@example.org\n\nb@example.org\n");
        editor.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("a@example.org\n\nb@example.org\n"));
        QTest::keyClick(editor.form.Memo1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor.form.Memo1, "c@example.org");
        QTest::keyClick(editor.form.Memo1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ReadAll(editor.chosenList), QByteArray("a@example.org\r\n\r\nb@example.org\r\nc@example.org"));
        QVERIFY(editor.dialogs.isEmpty());
        QVERIFY(editor.form.close());
        QVERIFY(editor.questions.isEmpty());  // saved: nothing to ask

        editor.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        editor.saveAs = editor.dir.filePath("copy.txt");
        QTest::keyClick(editor.form.Memo1, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor.dialogs, QStringList{"Save as: " + editor.chosenList});
        QCOMPARE(ReadAll(editor.saveAs), ReadAll(editor.chosenList));
        QCOMPARE(editor.form.ListFile(), editor.saveAs);
        QTest::keyClick(editor.form.Memo1, Qt::Key_Return);
        QTest::keyClicks(editor.form.Memo1, "d@example.org");
        QTest::mouseClick(editor.form.BitBtn2, Qt::LeftButton);  // Save: to the copy now
        QCOMPARE(editor.dialogs.size(), 1);
        QVERIFY(ReadAll(editor.saveAs).endsWith("c@example.org\r\nd@example.org"));
        QVERIFY(ReadAll(editor.chosenList).endsWith("c@example.org"));

        ListEditor anew;
        anew.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&anew.form));
        QTest::keyClicks(anew.form.Memo1, "e@example.org");
        anew.saveAs = anew.dir.filePath("db/new.txt");
        QTest::keyClick(anew.form.Memo1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(anew.dialogs, QStringList{"Save as: " + anew.form.DbFolder()});
        QCOMPARE(ReadAll(anew.saveAs), QByteArray("e@example.org"));
    }

    // Closing a changed list asks only then, with buttons that say what they do: Cancel
    // keeps the window and the edit, Discard closes and the list's file is shown again
    // next time, Save writes the list's own file.
    void closingAChangedListOffersSaveDiscardOrCancel() {
        ListEditor editor;
        editor.chosenList = editor.dir.filePath("db/list.txt");
        WriteFile(editor.chosenList, "a@example.org\n");
        editor.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        QTest::keyClicks(editor.form.Memo1, "c@example.org ");

        // The box itself, answered by a person: its buttons and Cancel.
        MessageBoxes::SetResponder({});
        QStringList buttons;
        QTimer::singleShot(0, [&buttons] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QVERIFY(!editor.form.close());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(buttons, QStringList({"&Discard changes", "&Save", "Cancel"}));
        QVERIFY(editor.form.isVisible());
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("c@example.org a@example.org\n"));

        MessageBoxes::SetResponder([&editor](const QString& caption, const QString& text) {
            editor.questions << caption + ": " + text;
            return editor.answer;
        });
        editor.answer = QMessageBox::Discard;
        QTest::keyClick(&editor.form, Qt::Key_Escape);
        QVERIFY(!editor.form.isVisible());
        QCOMPARE(editor.questions, QStringList{"Recipient List: Save the changes to \"list.txt\" before closing?"});
        QCOMPARE(ReadAll(editor.chosenList), QByteArray("a@example.org\n"));
        editor.form.show();
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("a@example.org\n"));

        QTest::keyClicks(editor.form.Memo1, "b@example.org ");
        editor.answer = QMessageBox::Save;
        QTest::mouseClick(editor.form.BitBtn3, Qt::LeftButton);
        QVERIFY(!editor.form.isVisible());
        QCOMPARE(ReadAll(editor.chosenList), QByteArray("b@example.org a@example.org\r\n"));
        QVERIFY(editor.dialogs.isEmpty());
    }

    // Each list shows as a table and, unchanged, saves byte for byte as it came. Then a
    // cell is typed into and rows are added, moved and removed by buttons and keys; the
    // list saved on closing keeps its format, charset, byte-order mark and line ends, and
    // every row that was not edited keeps its bytes.
    void tableListsAreEditedAndSavedTheWayTheyCame_data() {
        QTest::addColumn<QString>("fixture");
        for (const char* name :
             {"thunderbird.csv", "google.csv", "outlook.csv", "windows1252.csv", "tab_separated.txt",
              "unicode_text.txt", "line_breaks.csv", "google_phone_only.csv", "outlook_german.csv",
              "thunderbird_german.csv", "linkedin.csv", "european_semicolon.csv", "unknown_title.csv",
              "windows1252_unassigned.csv", "tab_quotes.txt"})
            QTest::newRow(name) << QString(name);
    }
    void tableListsAreEditedAndSavedTheWayTheyCame() {
        QFETCH(QString, fixture);
        ListEditor editor;
        editor.ShowList(fixture);
        QVERIFY(editor.form.ShowsTable());
        QVERIFY(!editor.form.Memo1->isVisible());
        std::string original = Bytes(Fixture(fixture));
        quillory::RecipientTable table = quillory::ReadRecipientTable(original);
        QTableWidget* grid = editor.Grid();
        QCOMPARE(grid->rowCount(), int(table.rows.size()));
        QCOMPARE(grid->horizontalHeaderItem(int(table.addressColumn))->text(),
                 QString::fromStdString(table.header[table.addressColumn]));
        QCOMPARE(grid->item(0, int(table.addressColumn))->text(),
                 QString::fromStdString(table.rows[0][table.addressColumn]));

        editor.saveAs = editor.dir.filePath("db/unchanged");
        QTest::mouseClick(editor.form.SaveAsBtn, Qt::LeftButton);
        QCOMPARE(editor.dialogs, QStringList{"Save as: " + editor.chosenList});
        quillory::RecipientTable unchanged = quillory::ReadRecipientTable(Bytes(ReadAll(editor.saveAs)));
        QCOMPARE(Bytes(ReadAll(editor.saveAs)), original);
        QCOMPARE(RowLines(unchanged.rows), RowLines(table.rows));
        QVERIFY(editor.form.close());
        QVERIFY(editor.questions.isEmpty());

        editor.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        int address = int(table.addressColumn);
        int other = address == 0 ? 1 : 0;
        TypeIntoCell(grid, 0, other, QString::fromUtf8("Zo\u00EB \"Zed\" \u00C6r\u00F8, Jr."));
        table.rows[0][size_t(other)] = "Zo\u00EB \"Zed\" \u00C6r\u00F8, Jr.";
        QTest::mouseClick(editor.form.TableEditor->AddRowBtn, Qt::LeftButton);  // below the first row
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->currentColumn(), address);
        QTest::keyClicks(grid, "n");  // starts editing the cell
        QTest::keyClicks(QApplication::focusWidget(), "ew@example.org");
        std::vector<std::string> added(table.header.size());
        added[table.addressColumn] = "new@example.org";
        // Still editing, the new row goes first and takes its typed address along.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(grid->currentRow(), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 0)).center());
        QTest::mouseClick(editor.form.TableEditor->MoveDownBtn,
                          Qt::LeftButton);  // the edited row after the second
        QCOMPARE(grid->currentRow(), 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 0)).center());
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);  // removes the second recipient
        std::vector<std::vector<std::string>> rows = {added, table.rows[0]};
        rows.insert(rows.end(), table.rows.begin() + 2, table.rows.end());
        table.rows = rows;
        // The added and the edited row are written anew, the others as they came.
        std::vector<std::string> rowTexts = {"", ""};
        rowTexts.insert(rowTexts.end(), table.rowTexts.begin() + 2, table.rowTexts.end());
        table.rowTexts = rowTexts;

        QVERIFY(editor.form.close());  // saves to the list's own file
        QCOMPARE(editor.questions,
                 QStringList{"Recipient List: Save the changes to \"" + fixture + "\" before closing?"});
        QCOMPARE(editor.dialogs.size(), 1);
        std::string saved = Bytes(ReadAll(editor.chosenList));
        quillory::RecipientTable again = quillory::ReadRecipientTable(saved);
        QCOMPARE(again.header, table.header);
        QCOMPARE(RowLines(again.rows), RowLines(table.rows));
        QCOMPARE(saved, quillory::WriteRecipientTable(table));
        QCOMPARE(again.layout.format, table.layout.format);
        QCOMPARE(again.layout.charset.Name(), table.layout.charset.Name());
        QCOMPARE(again.layout.byteOrderMark, table.layout.byteOrderMark);
        QCOMPARE(again.layout.lineEnd, table.layout.lineEnd);
    }

    // A narrow list opens showing all its columns, a wide one as wide as the screen allows.
    // Each row's header names whose row it is, and stays in view while the table scrolls to
    // its last column; it follows an edit of the name.
    void theTableOpensWideEnoughAndRowHeadersSayWhoseRowItIs_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("firstRow");
        QTest::newRow("name") << "tab_separated.txt" << "1  Nora Quinn";
        QTest::newRow("display name") << "thunderbird.csv" << "1  Anna Berglund";
        QTest::newRow("first and last") << "google.csv" << "1  Dora Lindqvist";
        QTest::newRow("no name: the address") << "unknown_title.csv" << "1  claire.martin@example.fr";
    }
    void theTableOpensWideEnoughAndRowHeadersSayWhoseRowItIs() {
        QFETCH(QString, fixture);
        QFETCH(QString, firstRow);
        ListEditor editor;
        editor.ShowList(fixture);
        QTableWidget* grid = editor.Grid();
        int columns = 0;
        for (int column = 0; column < grid->columnCount(); ++column) columns += grid->columnWidth(column);
        QRect screenArea = editor.form.screen()->availableGeometry();
        QVERIFY(editor.form.frameGeometry().width() <= screenArea.width());
        if (columns + grid->verticalHeader()->width() < screenArea.width() * 8 / 10)
            QTRY_COMPARE(grid->horizontalScrollBar()->maximum(), 0);
        else
            QVERIFY2(editor.form.width() >= screenArea.width() * 9 / 10, qPrintable(QString::number(editor.form.width())));

        QCOMPARE(grid->verticalHeaderItem(0)->text(), firstRow);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 0)).center());
        QTest::keyClick(grid, Qt::Key_End);
        QCOMPARE(grid->currentColumn(), grid->columnCount() - 1);
        QVERIFY(grid->verticalHeader()->isVisible());
        QVERIFY(grid->verticalHeader()->width() > grid->fontMetrics().horizontalAdvance(firstRow) / 2);
        QCOMPARE(grid->verticalHeaderItem(0)->text(), firstRow);

        if (fixture == "tab_separated.txt") {
            TypeIntoCell(grid, 1, 0, "Oscar W. Wu");
            QCOMPARE(grid->verticalHeaderItem(1)->text(), QString("2  Oscar W. Wu"));
            QTest::keyClick(grid, Qt::Key_Up, Qt::AltModifier);
            QCOMPARE(grid->verticalHeaderItem(0)->text(), QString("1  Oscar W. Wu"));
            QCOMPARE(grid->verticalHeaderItem(1)->text(), QString("2  Nora Quinn"));
        }
    }

    void aCharacterTheListsCharsetLacksIsRefusedAndTheFileKept() {
        ListEditor editor;
        editor.ShowList("windows1252.csv");
        // Alt+S saves while the cell is still being edited.
        QTableWidget* grid = editor.Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 1)).center());
        QTest::keyClick(grid, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        TypeText(QApplication::focusWidget(), QString::fromUtf8("\u0141ukasz"));
        editor.saveAs = editor.chosenList;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(editor.questions.size(), 1);
        QVERIFY2(editor.questions[0].contains(
                     QString::fromUtf8("Row 2, column \"Recipient\u2019s name\": \"\u0141ukasz\" "
                                       "has characters that windows-1252, the character set of this list, "
                                       "cannot store.")),
                 qPrintable(editor.questions[0]));
        QCOMPARE(ReadAll(editor.chosenList), Fixture("windows1252.csv"));

        // Closing asks, the save is refused again and the window stays open with the edit.
        QVERIFY(!editor.form.close());
        QVERIFY(editor.form.isVisible());
        QCOMPARE(editor.questions.size(), 3);
        QCOMPARE(ReadAll(editor.chosenList), Fixture("windows1252.csv"));
        QCOMPARE(editor.Grid()->item(1, 1)->text(), QString::fromUtf8("\u0141ukasz"));
    }

    // A header whose address column has a title no export uses is put right in the editor:
    // Alt+T goes to the current column's title, Ctrl+Shift+Insert adds a column. Rows
    // nobody edited keep their bytes and get the added column's empty field.
    void columnTitlesAreRenamedAndColumnsAdded() {
        ListEditor editor;
        editor.ShowList("unknown_title.csv");
        QTableWidget* grid = editor.Grid();
        RecipientTableEditor* table = editor.form.TableEditor;
        QCOMPARE(grid->currentColumn(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), table->ColumnTitleEdit);
        QCOMPARE(table->ColumnTitleEdit->accessibleName(), QString("Column title"));
        QCOMPARE(table->ColumnTitleEdit->text(), QString("Courriel pro"));
        QTest::keyClick(table->ColumnTitleEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(table->ColumnTitleEdit, "Email");
        QTest::keyClick(table->ColumnTitleEdit, Qt::Key_Return);
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Email"));
        QCOMPARE(QApplication::focusWidget(), grid);
        QVERIFY(editor.questions.isEmpty());  // Enter did not reach the Save button

        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(grid->columnCount(), 4);
        QCOMPARE(QApplication::focusWidget(), table->ColumnTitleEdit);
        TypeText(table->ColumnTitleEdit, "Anrede");  // replaces the proposed title
        QTest::keyClick(table->ColumnTitleEdit, Qt::Key_Return);
        QCOMPARE(grid->horizontalHeaderItem(3)->text(), QString("Anrede"));
        TypeIntoCell(grid, 1, 3, "Monsieur");

        QVERIFY(editor.form.close());
        QCOMPARE(Bytes(ReadAll(editor.chosenList)),
                 std::string("Nom,Email,Ville,Anrede\r\n"
                             "Claire Martin,claire.martin@example.fr,Nantes,\r\n"
                             "Luc Bernard,,Rennes,Monsieur\r\n"
                             "Chlo\u00E9 Petit,Chlo\u00E9 Petit <chloe@example.fr>,Brest,\r\n"));
        quillory::RecipientTable fixed = quillory::ReadRecipientTable(Bytes(ReadAll(editor.chosenList)));
        QCOMPARE(fixed.addressFound, quillory::AddressColumnFound::ByTitle);
        QCOMPARE(fixed.AddressColumnTitle(), std::string("Email"));
    }

    void aTableThatCannotBeReadIsToldAndTheEditorKeepsItsText() {
        ListEditor editor;
        editor.form.show();
        QTest::keyClicks(editor.form.Memo1, "c@example.org");
        QString broken = editor.dir.filePath("db/broken.csv");
        QByteArray brokenBytes("Email,Name\r\nd@example.org,\"Dora\r\n");
        WriteFile(broken, brokenBytes);
        FileDialogs::SetResponder([&](const QString&, const QString&) { return broken; });
        QTest::mouseClick(editor.form.BitBtn1, Qt::LeftButton);
        QCOMPARE(editor.questions,
                 QStringList{QApplication::applicationDisplayName() +
                             ": The quoted field that begins on line 2 of the recipient list "
                             "never ends: its closing quote is missing."});
        QVERIFY(!editor.form.ShowsTable());
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("c@example.org"));
        QCOMPARE(ReadAll(broken), brokenBytes);

        // A readable table replaces the text; a list of addresses brings the text back.
        broken = editor.dir.filePath("db/tab_separated.txt");
        WriteFile(broken, Fixture("tab_separated.txt"));
        QTest::mouseClick(editor.form.BitBtn1, Qt::LeftButton);
        QVERIFY(editor.form.ShowsTable());
        QCOMPARE(editor.Grid()->item(1, 2)->text(), QString("Ash, Upper"));
        broken = editor.dir.filePath("db/plain.txt");
        WriteFile(broken, "e@example.org\n");
        QTest::mouseClick(editor.form.BitBtn1, Qt::LeftButton);
        QVERIFY(!editor.form.ShowsTable());
        QCOMPARE(editor.form.Memo1->toPlainText(), QString("e@example.org\n"));
    }

    // A contact file shows as a table to look at: its cells take no typing, its rows stay,
    // and Save says why it does not write the contacts as a table over the file.
    void aContactFileIsShownButNeverSavedAsATable() {
        ListEditor editor;
        const QByteArray contacts("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna Miller\r\nN:Miller;Anna;;;\r\n"
                                  "EMAIL;TYPE=HOME:anna@example.org\r\nEND:VCARD\r\n");
        editor.chosenList = editor.dir.filePath("db/contacts.vcf");
        WriteFile(editor.chosenList, contacts);
        editor.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        QVERIFY(editor.form.ShowsTable());
        QTableWidget* grid = editor.Grid();
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("RecipientName"));
        QCOMPARE(grid->item(0, 1)->text(), QString("Anna Miller"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(0, 1)).center());
        QTest::keyClick(grid, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->item(0, 1)->text(), QString("Anna Miller"));
        QVERIFY(!editor.form.TableEditor->AddRowBtn->isEnabled());
        QVERIFY(!editor.form.TableEditor->RemoveRowBtn->isEnabled());

        editor.saveAs = editor.chosenList;
        QTest::mouseClick(editor.form.BitBtn2, Qt::LeftButton);
        QCOMPARE(editor.questions.size(), 1);
        QVERIFY2(editor.questions[0].contains("contact file (.vcf)"), qPrintable(editor.questions[0]));
        QCOMPARE(ReadAll(editor.chosenList), contacts);
        QVERIFY(editor.form.close());
        QCOMPARE(editor.questions.size(), 1);
    }

    // The Email page's help describes the editor by the names its controls carry.
    void theEmailHelpNamesTheEditorsButtons() {
        ListEditor editor;
        QString help = QString::fromUtf8(ReadAll(QUILLORY_SOURCE_DATA "/help/hlp4.htm"));
        RecipientTableEditor* table = editor.form.TableEditor;
        for (QPushButton* button :
             {table->AddRowBtn, table->RemoveRowBtn, table->MoveUpBtn, table->MoveDownBtn, table->AddColumnBtn})
            QVERIFY2(help.contains("<td class=\"k\">" + button->accessibleName() + "</td>"),
                     qPrintable(button->accessibleName()));
        QVERIFY(help.contains("<td class=\"k\">" + table->ColumnTitleEdit->accessibleName() + "</td>"));
        for (QPushButton* button : {editor.form.BitBtn1, editor.form.BitBtn2, editor.form.SaveAsBtn, editor.form.BitBtn3})
            QVERIFY2(help.contains("<span class=\"ui\">" + button->text().remove('&') + "</span>"),
                     qPrintable(button->text()));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RecipientListEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "recipient_list_editor_test.moc"
