// Typing 200 characters into Edit3 with "As I type (fast computer).": key release until
// the new letter is painted, beside setting the same finished letters straight into a
// bare QWebEngineView in the same run. Checks that the newest letter stays on screen.
// The 200 characters are then typed again while the program saves what is typed (as it
// does once a start has put back the last run's values), against the first typing.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/preferences_page.h"
#include "app/settings_keeper.h"
#include "bench_window.h"

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    BenchWindow program;
    TForm1& form = *program.form1;
    form.LoadTemplate(program.Template("ENBusiness.htm"));
    WaitForPaint(*Pane(form));
    Preferences(form)->SetRefreshPolicyIndex(1);
    auto* edit3 = form.findChild<QLineEdit*>("Edit3");
    edit3->clear();
    edit3->setFocus();
    QWebEngineView bare;
    bare.resize(1200, 600);
    bare.show();

    const QString typed = QString("The quick brown fox jumps over the lazy dog. ").repeated(5).left(200);
    std::vector<double> typing, reference, keeping;
    std::vector<QByteArray> letters;
    auto typeAll = [&](std::vector<double>& times) {
        for (QChar character : typed) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(edit3, character.toLatin1());
            if (!WaitForPaint(*Pane(form))) return false;
            times.push_back(timer.nsecsElapsed() / 1e6);
            letters.push_back(Pane(form)->ShownHtml());
        }
        return true;
    };
    if (!typeAll(typing)) { std::fprintf(stderr, "typing without saves: no paint\n"); return 1; }
    for (const QByteArray& letter : letters) {
        QElapsedTimer timer;
        timer.start();
        bare.setHtml(QString::fromUtf8(letter), QUrl::fromLocalFile(program.dir.filePath("templates/")));
        if (!WaitForPaint(bare)) { std::fprintf(stderr, "bare: no paint\n"); return 1; }
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }

    SettingsKeeper* keeper = form.findChild<SettingsKeeper*>();
    int saves = 0;
    QObject::connect(keeper, &SettingsKeeper::saved, [&saves] { ++saves; });
    keeper->Start();
    edit3->clear();
    if (!typeAll(keeping)) { std::fprintf(stderr, "typing with saves: no paint\n"); return 1; }

    const int typingSaves = saves;
    // One save as a pause ends: both files written, after a change to one box.
    std::vector<double> saving;
    for (int i = 0; i < 20; ++i) {
        edit3->setText(typed + QString::number(i % 2));
        QElapsedTimer timer;
        timer.start();
        if (!keeper->SaveNow()) return 1;
        saving.push_back(timer.nsecsElapsed() / 1e6);
    }
    edit3->setText(typed);
    WaitForPaint(*Pane(form));

    QString shown = EvaluateInPage(Pane(form)->page(), "document.body.innerText").toString();
    bool newest = shown.contains(typed.trimmed());
    std::printf("Key release to painted letter: p50 %.1f ms, p95 %.1f ms over %zu keys\n", Percentile(typing, 0.5),
                Percentile(typing, 0.95), typing.size());
    std::printf("Bare QWebEngineView, same letters: p50 %.1f ms, p95 %.1f ms\n", Percentile(reference, 0.5),
                Percentile(reference, 0.95));
    std::printf("ratio p50 %.2f, p95 %.2f (goal: at most 1.1); newest letter on screen: %s\n",
                Percentile(typing, 0.5) / Percentile(reference, 0.5),
                Percentile(typing, 0.95) / Percentile(reference, 0.95), newest ? "yes" : "NO");
    std::printf("Typing while typed text is saved (%d saves): p50 %.1f ms, p95 %.1f ms; ratio to typing "
                "without saves p50 %.2f, p95 %.2f\n",
                typingSaves, Percentile(keeping, 0.5), Percentile(keeping, 0.95),
                Percentile(keeping, 0.5) / Percentile(typing, 0.5), Percentile(keeping, 0.95) / Percentile(typing, 0.95));
    std::printf("One save after a pause (qlr.ini and the companion file): p50 %.1f ms, p95 %.1f ms\n",
                Percentile(saving, 0.5), Percentile(saving, 0.95));
    return newest ? 0 : 1;
}
