// "Print all letters to PDF" for a list of N letters and for one of 4N, in the same
// window: the time a letter takes and the program's peak memory. The letters are joined
// into the file as they are printed, so the longer list should need no more memory than
// the shorter one (ratio near 1) and the same time a letter.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/recipient_preview.h"
#include "bench_window.h"
#include "ui/file_chooser.h"
#include "ui/file_dialogs.h"

namespace {

// The peak resident memory of this process so far, in MB.
double PeakMegabytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

QByteArray List(int letters) {
    QByteArray list = "Email,Recipient's name,Street,Town and postcode\r\n";
    for (int row = 1; row <= letters; ++row)
        list += QString("friend%1@example.org,Friend %1,%1 Long Road,Town %1\r\n").arg(row).toUtf8();
    return list;
}

bool WaitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired()) QTest::qWait(5);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    const int letters = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    BenchWindow program;
    TForm1& form = *program.form1;
    form.LoadTemplate(program.Template("ENThankYou.htm"));
    WaitForPaint(*Pane(form));
    auto* bar = form.findChild<RecipientPreview*>();
    const QString list = program.dir.filePath("db/friends.csv");
    const QString pdf = program.dir.filePath("all.pdf");
    WriteAll(list, List(letters));
    Email(form)->UseRecipientList->click();
    FileDialogs::SetResponder([list](const QString&, const QString&) { return list; });
    Email(form)->RecipListEd->BrowseButton()->click();
    if (!WaitUntil([&] { return bar->Recipients().size() == size_t(letters); })) return 1;
    FileDialogs::SetResponder([pdf](const QString&, const QString&) { return pdf; });

    const double before = PeakMegabytes();
    const double shortTime = Milliseconds([&] { bar->PrintAllA->trigger(); });
    const double shortPeak = PeakMegabytes();
    const qint64 shortSize = QFile(pdf).size();

    WriteAll(list, List(4 * letters));
    if (!WaitUntil([&] { return bar->Recipients().size() == size_t(4 * letters); })) return 1;
    const double longTime = Milliseconds([&] { bar->PrintAllA->trigger(); });
    const double longPeak = PeakMegabytes();
    const qint64 longSize = QFile(pdf).size();
    if (shortSize <= 0 || longSize <= shortSize) return 1;

    std::printf("%d letters into one PDF (%.1f MB): %.0f ms a letter; peak memory %.0f MB (%.0f MB before)\n",
                letters, shortSize / 1e6, shortTime / letters, shortPeak, before);
    std::printf("%d letters into one PDF (%.1f MB): %.0f ms a letter; peak memory %.0f MB\n", 4 * letters,
                longSize / 1e6, longTime / (4 * letters), longPeak);
    std::printf("ratio 4x the letters / 1x: time a letter %.2f, peak memory above the start %.2f "
                "(goal: both near 1)\n",
                (longTime / (4 * letters)) / (shortTime / letters),
                (longPeak - before) / std::max(1.0, shortPeak - before));
    return 0;
}
