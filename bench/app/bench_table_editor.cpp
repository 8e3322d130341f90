// Opening the recipient list editor on a long address-book export (Thunderbird's 38
// columns) until the table has painted, beside reading the same file into a table, and
// saving it beside writing the table. Rows: the first argument (20,000 unless given).
#include <QApplication>
#include <QPushButton>
#include <cstdlib>

#include "app/recipient_list_editor.h"
#include "app/recipient_table_editor.h"
#include "bench_window.h"
#include "engine/recipient_table.h"
#include "ui/file_dialogs.h"

namespace {

// The header has 37 names and ends with a comma, so every line carries a 38th, empty field.
const char kHeader[] =
    "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,Home "
    "Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,Home City,Home State,Home "
    "ZipCode,Home Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work Country,Job "
    "Title,Department,Organization,Web Page 1,Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom "
    "2,Custom 3,Custom 4,Notes,\r\n";

}  // namespace

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    QByteArray list(kHeader);
    // Each address is quoted and holds a line break, so reading has to keep a newline inside a
    // field apart from the "\r\n" that ends each row.
    for (int row = 0; row < rows; ++row)
        list += QString(
                    "Anna,Berglund %1,Anna Berglund,,anna%1@example.org,,,,,,,,\"Storgatan 1\nLgh 1102\","
                    ",Uppsala,,75320,Sweden,,,,,,,,,,,,,,,,,,,,\r\n")
                    .arg(row)
                    .toUtf8();
    const QString path = dir.filePath("list.csv");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size()) return 1;
    file.close();
    // Message boxes are answered No, and every file dialog returns saved.csv, so the save click
    // writes there without asking.
    MessageBoxes::SetResponder([](const QString&, const QString&) { return QMessageBox::No; });
    const QString saved = dir.filePath("saved.csv");
    FileDialogs::SetResponder([&](const QString&, const QString&) { return saved; });

    TForm4 editor(dir.path());
    editor.resize(900, 600);
    editor.SetRecipientListPath([&] { return path; });
    // Opening is timed as show plus a synchronous repaint, with the list path already handed to
    // the editor.
    const double opening = Milliseconds([&] {
        editor.show();
        editor.repaint();
    });
    const std::string bytes = list.toStdString();
    quillory::RecipientTable table;
    // The table is parsed from bytes already in memory, so this time leaves out the disk.
    const double reading = Milliseconds([&] { table = quillory::ReadRecipientTable(bytes); });
    // The click on BitBtn2 is timed as the save; the exit check reads saved.csv back.
    const double saving = Milliseconds([&] { editor.BitBtn2->click(); });
    std::string written;
    // The table read above is written back to bytes, with no file involved.
    const double writing = Milliseconds([&] { written = quillory::WriteRecipientTable(table); });

    std::printf(
        "Opening the list editor on %d rows of 38 columns: %.0f ms; reading the table alone %.0f ms; "
        "ratio %.1f\n",
        rows, opening, reading, opening / reading);
    std::printf("Saving it: %.0f ms; writing the table alone %.0f ms; ratio %.1f\n", saving, writing,
                saving / writing);
    QFile again(saved);
    // The run passes only if the saved file and the writer's output both equal the generated
    // bytes, including the "\r\n" endings, the trailing commas and the quoted line breaks.
    return again.open(QIODevice::ReadOnly) && again.readAll() == list && written == bytes ? 0 : 1;
}
