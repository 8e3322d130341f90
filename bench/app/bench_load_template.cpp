// LoadTemplate of a sample template, from the call until the letter is painted, beside
// showing the same finished letter straight in a bare QWebEngineView, in the same run.
#include <QApplication>

#include "bench_window.h"

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    BenchWindow program;
    QWebEngineView bare;
    bare.resize(1200, 600);
    bare.show();

    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    std::vector<double> load, reference;
    QString templatePath = program.Template("ENBirthday.htm");
    program.form1->LoadTemplate(templatePath);  // warms both caches and the renderer
    WaitForPaint(*Pane(*program.form1));
    QByteArray letter = Pane(*program.form1)->ShownHtml();
    bare.setHtml(QString::fromLatin1(letter), QUrl::fromLocalFile(program.dir.filePath("templates/")));
    WaitForPaint(bare);

    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        program.form1->LoadTemplate(templatePath);
        if (!WaitForPaint(*Pane(*program.form1))) return 1;
        load.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        bare.setHtml(QString::fromLatin1(letter), QUrl::fromLocalFile(program.dir.filePath("templates/")));
        if (!WaitForPaint(bare)) return 1;
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    double loadMedian = Percentile(load, 0.5), referenceMedian = Percentile(reference, 0.5);
    std::printf("LoadTemplate to painted letter: median %.1f ms (p95 %.1f ms) over %d rounds\n", loadMedian,
                Percentile(load, 0.95), rounds);
    std::printf("Bare QWebEngineView, same letter: median %.1f ms (p95 %.1f ms)\n", referenceMedian,
                Percentile(reference, 0.95));
    std::printf("ratio %.2f (goal: at most 1.2)\n", loadMedian / referenceMedian);
    return 0;
}
