// Typing with a 10,000-row recipient list chosen beside typing without one, in the same
// window: key release until the letter is painted. The list is read once when chosen,
// so the ratio should stay near 1. Also times choosing the list, stepping to the next
// recipient and printing the first letters of the list into one PDF.
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "app/preferences_page.h"
#include "app/recipient_preview.h"
#include "bench_window.h"
#include "ui/file_dialogs.h"

namespace {

// Times each key from the click until the pane reports a paint; if any wait fails, the empty
// result makes main stop the run.
std::vector<double> TypeInto(TForm1& form, QLineEdit* box, const QString& typed) {
    std::vector<double> times;
    for (QChar character : typed) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(box, character.toLatin1());
        if (!WaitForPaint(*Pane(form))) return {};
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

// Polls every 5 ms while qWait keeps events flowing, until the condition holds or kWaitMs passes;
// the final check is returned, so a condition met right at the deadline still counts.
bool WaitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(kWaitMs);
    while (!done() && !deadline.hasExpired()) QTest::qWait(5);
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    // The second argument sets how many rows are kept for the PDF step.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int printed = argc > 2 ? std::atoi(argv[2]) : 50;
    BenchWindow program;
    TForm1& form = *program.form1;
    form.LoadTemplate(program.Template("ENBirthday.htm"));
    WaitForPaint(*Pane(form));
    // As-you-type refresh is selected so that each key is expected to repaint the letter, which
    // TypeInto waits for.
    Preferences(form)->SetRefreshPolicyIndex(static_cast<int>(RefreshPolicy::AsYouType));
    // The Salutation values hold a comma, so they are quoted in each row.
    QByteArray list = "Email,Recipient's name,Street,Town and postcode,Salutation\r\n";
    for (int row = 1; row <= rows; ++row)
        list += QString("friend%1@example.org,Friend %1,%1 Long Road,Town %1,\"Dear friend %1,\"\r\n")
                    .arg(row)
                    .toUtf8();
    const QString path = program.dir.filePath("db/many.csv");
    WriteAll(path, list);
    auto* bar = form.findChild<RecipientPreview*>();
    QLineEdit* country = Box(form, 1104);
    country->clear();
    country->setFocus();
    // The sentence is 45 characters long, so left(40) gives 40 keys for each typing run.
    const QString typed = QString("The quick brown fox jumps over the lazy dog. ").left(40);

    // Typing without a list comes first, in the same window and box, so the only difference in the
    // second run is the chosen list.
    std::vector<double> without = TypeInto(form, country, typed);
    Email(form)->UseRecipientList->click();
    FileDialogs::SetResponder([path](const QString&, const QString&) { return path; });
    // The time for choosing runs from the Browse click until the preview bar is visible; the
    // WaitUntil result is not checked here.
    const double choose = Milliseconds([&] {
        Email(form)->RecipListEd->BrowseButton()->click();
        WaitUntil([bar] { return bar->isVisible(); });
    });
    const double step = Milliseconds([&] {
        bar->NextA->trigger();
        WaitForPaint(*Pane(form));
    });
    // Focus is put back on the box before the second run, after the clicks on the bar and the
    // Browse button.
    country->setFocus();
    std::vector<double> with = TypeInto(form, country, typed);
    if (without.empty() || with.empty()) return 1;

    // The first letters of the list into one PDF.
    list.truncate(list.indexOf(QString("friend%1@").arg(printed + 1).toUtf8()));
    WriteAll(path, list);
    // The same file is rewritten without choosing it again, so the bar has to pick up the shorter
    // list itself before printing.
    if (!WaitUntil([&] { return bar->Recipients().size() == size_t(printed); })) return 1;
    FileDialogs::SetResponder(
        [&program](const QString&, const QString&) { return program.dir.filePath("all.pdf"); });
    const double all = Milliseconds([&] { bar->PrintAllA->trigger(); });
    // An empty responder is set once the PDF has been written.
    FileDialogs::SetResponder({});

    std::printf("Choosing a list of %d rows: %.1f ms; next recipient painted: %.1f ms\n", rows, choose, step);
    std::printf("Key release to painted letter without a list: p50 %.1f ms, p95 %.1f ms\n",
                Percentile(without, 0.5), Percentile(without, 0.95));
    std::printf("With the %d-row list, recipient 2 shown: p50 %.1f ms, p95 %.1f ms\n", rows,
                Percentile(with, 0.5), Percentile(with, 0.95));
    std::printf("ratio p50 %.2f, p95 %.2f (goal: at most 1.1)\n",
                Percentile(with, 0.5) / Percentile(without, 0.5),
                Percentile(with, 0.95) / Percentile(without, 0.95));
    std::printf("%d letters printed into one PDF: %.0f ms, %.0f ms a letter\n", printed, all, all / printed);
    return 0;
}
