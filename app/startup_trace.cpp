/*
 * Prints timed start-up marks when the environment asks. Each line gives the milliseconds on a
 * shared clock and the resident memory read from /proc. The first-letter mark waits for a web
 * view's load and the next animation frame.
 */
#include "app/startup_trace.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <string_view>

namespace startup_trace {

namespace {

QElapsedTimer& Clock() {
    static QElapsedTimer clock;
    // The clock starts at its first use, the first printed mark.
    if (!clock.isValid()) clock.start();
    return clock;
}

long ResidentKilobytes() {
    long size = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    // The second field of statm counts resident pages; with 4096-byte pages each page is 4 kB, and
    // a failed read gives 0.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

bool On() {
    // Read once; a later change to the environment is not seen.
    static const bool on = qEnvironmentVariableIsSet("QUILLORY_STARTUP_TRACE");
    return on;
}

bool WithoutWait() {
    static const bool nowait = qEnvironmentVariable("QUILLORY_STARTUP_TRACE") == "nowait";
    return nowait;
}

namespace {
bool templateLoaded = false;  // the first letter is the one the start-up template gives
}

void Mark(const char* step) {
    if (!On()) return;
    if (std::string_view(step) == "template loaded") templateLoaded = true;
    std::fprintf(stderr, "quillory-startup %.1f %ld %s\n", static_cast<double>(Clock().nsecsElapsed()) / 1e6,
                 ResidentKilobytes(), step);
    std::fflush(stderr);
}

void MarkFirstLetterPainted(QWebEngineView& pane) {
    if (!On()) return;
    auto marked = std::make_shared<bool>(false);
    QObject::connect(&pane, &QWebEngineView::loadFinished, &pane, [&pane, marked](bool ok) {
        // The shared flag lets only the first good load after "template loaded" mark.
        if (!ok || *marked || !templateLoaded) return;
        *marked = true;
        // The promise resolves at the next animation frame, and its callback prints the mark.
        pane.page()->runJavaScript("new Promise(r => requestAnimationFrame(() => r(1)))",
                                   QWebEngineScript::ApplicationWorld,
                                   [](const QVariant&) { Mark("first letter painted"); });
    });
}

} // namespace startup_trace
