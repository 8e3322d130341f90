// Opening the letter editor on a 6 MB letter (a picture written into it as a data:
// address, one line) until the editor has painted, beside reading the same file, and
// beside a bare text box painting the whole text as it is.
#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>

#include "bench_window.h"
#include "editor/letter_editor.h"

// Each round times LoadLetter, show and a synchronous repaint together, so the opening time
// includes the editor's first paint; the plain file read is timed separately in the same round.
int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("letters");
    const QString path = dir.filePath("letters/big.txt");
    // Each byte is computed from its index, so every run writes the same picture; base64 turns its
    // 4,500,000 bytes into 6,000,000 characters, and that single line makes the letter about 6 MB.
    QByteArray picture(4500000, Qt::Uninitialized);
    for (int i = 0; i < picture.size(); ++i) picture[i] = char(i * 7919 % 251);
    const QByteArray letter = "<p>Dear friend,</p>\r\n<p><img src=\"data:image/png;base64," +
                              picture.toBase64() + "\"></p>\r\n<p>Warm regards</p>\r\n";
    QFile file(path);
    // A missing or short write stops the run, since every later time assumes the full letter is on
    // disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(letter) != letter.size()) return 1;
    file.close();
    // Every message box is answered No at once, so no dialog can wait for a person inside a timed
    // step.
    MessageBoxes::SetResponder([](const QString&, const QString&) { return QMessageBox::No; });

    TForm10 editor(dir.path());
    std::vector<double> opening, reading;
    for (int round = 0; round < rounds; ++round) {
        opening.push_back(Milliseconds([&] {
            editor.LoadLetter(path);
            editor.show();
            editor.repaint();
        }));
        // Closing after each opening makes the next round's show start again from a hidden window.
        editor.close();
        reading.push_back(Milliseconds([&] {
            QFile again(path);
            // The bytes read are thrown away; only the time to read the file is kept.
            if (again.open(QIODevice::ReadOnly)) again.readAll();
        }));
    }
    QPlainTextEdit bare;
    // The bare box gets the editor's text-box size, so both paint the same area.
    bare.resize(editor.Memo10->size());
    bare.show();
    // fromLatin1 maps each byte to one character, so the text has as many characters as the file
    // has bytes.
    const QString text = QString::fromLatin1(letter);
    const double whole = Milliseconds([&] {
        bare.setPlainText(text);
        bare.repaint();
    });

    std::printf("Opening the editor on a %.1f MB letter: p50 %.1f ms over %d openings\n", letter.size() / 1e6,
                Percentile(opening, 0.5), rounds);
    std::printf("Reading the same file: p50 %.2f ms; ratio %.0f\n", Percentile(reading, 0.5),
                Percentile(opening, 0.5) / Percentile(reading, 0.5));
    std::printf("A bare text box painting the whole text: %.0f ms (%.0f times the editor)\n", whole,
                whole / Percentile(opening, 0.5));
    // chopped(2) drops the final "\r\n" and the other "\r\n" become "\n"; the run passes only if
    // the editor's text equals that, e.g. "<p>Warm regards</p>\r\n" must end as "<p>Warm
    // regards</p>".
    return editor.Memo10->Letter() == text.chopped(2).replace("\r\n", "\n") ? 0 : 1;
}
