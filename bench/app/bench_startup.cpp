// Start-up as a person meets it: the program started as a process over a copy of the
// delivered files until its first letter is painted, beside a bare QWebEngineView process
// that shows the same template (bench_startup_bare), in alternating runs of one go. Prints
// the medians, as a person meets them and without the program's fixed start-up wait (the
// window is shown first, the start-up sequence runs two seconds later; the trace's
// "nowait" runs it at once, so the browser's own start is not hidden in the wait), the
// ratio of the time without the wait to the bare pane's, the ratio of the
// peak memory (PSS summed over each process and the browser's helper processes), and where
// the program's start went in its median run.
//
//     bench_startup [--runs N]     (7 by default)
#include <signal.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Run {
    double paintedMs = 0;   // from the start of the process to its first letter painted
    double peakPssMb = 0;   // over the process and its descendants
    std::vector<std::string> trace;
    bool ok = false;
};

std::vector<int> ProcessTree(int root) {
    std::multimap<int, int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        children.emplace(parent, std::stoi(name));
    }
    std::vector<int> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

double PssMb(const std::vector<int>& pids) {
    long kilobytes = 0;
    for (int pid : pids) {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string line;
        while (std::getline(rollup, line))
            if (line.rfind("Pss:", 0) == 0) {
                kilobytes += std::atol(line.c_str() + 4);
                break;
            }
    }
    return static_cast<double>(kilobytes) / 1024.0;
}

void EndTree(int root) {
    for (int pid : ProcessTree(root)) ::kill(pid, SIGKILL);
}

Run Measure(const QString& program, const QStringList& arguments, const QString& folder, const char* trace = "1") {
    Run run;
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLORY_STARTUP_TRACE", trace);
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    QEventLoop loop;
    QByteArray pending;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] {
        pending += process.readAllStandardError();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const std::string line = pending.left(end).toStdString();
            pending.remove(0, end + 1);
            if (line.rfind("quillory-startup ", 0) == 0 || line.rfind("bare-startup ", 0) == 0)
                run.trace.push_back(line);
            if (line.find("first letter painted") != std::string::npos && !run.ok) {
                run.paintedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                run.ok = true;
                loop.quit();
            }
        }
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (process.processId() > 0) run.peakPssMb = std::max(run.peakPssMb, PssMb(ProcessTree(process.processId())));
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    clock.start();
    process.start(program, arguments);
    poll.start(25);
    loop.exec();
    poll.stop();
    if (process.processId() > 0) {
        run.peakPssMb = std::max(run.peakPssMb, PssMb(ProcessTree(process.processId())));
        EndTree(static_cast<int>(process.processId()));
    }
    process.waitForFinished(10000);
    if (!run.ok) std::fprintf(stderr, "a run of %s never painted its letter\n", qPrintable(program));
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> Of(const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(run.*field);
    return values;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") count = std::max(1, std::atoi(argv[i + 1]));

    std::vector<Run> programRuns, noWaitRuns, bareRuns;
    for (int i = 0; i < count; ++i) {
        // A fresh copy of the program's folder each run, made before the clock starts.
        auto measureProgram = [&](std::vector<Run>& runs, const char* trace) {
            QTemporaryDir folder;
            const std::filesystem::path to(folder.path().toStdString());
            std::filesystem::copy(QUILLORY_SOURCE_DATA, to, std::filesystem::copy_options::recursive);
            std::filesystem::copy(QUILLORY_PROGRAM, to / "quillory");
            runs.push_back(Measure(folder.path() + "/quillory", {}, folder.path(), trace));
        };
        auto measureBare = [&] {
            bareRuns.push_back(Measure(QUILLORY_BARE_PANE, {QUILLORY_SOURCE_DATA "/templates/ENBirthday.htm"},
                                       QDir::tempPath()));
        };
        if (i % 2 == 0) {
            measureProgram(noWaitRuns, "nowait");
            measureBare();
            measureProgram(programRuns, "1");
        } else {
            measureBare();
            measureProgram(noWaitRuns, "nowait");
            measureProgram(programRuns, "1");
        }
        if (!programRuns.back().ok || !noWaitRuns.back().ok || !bareRuns.back().ok) return 1;
    }

    const double program = Median(Of(programRuns, &Run::paintedMs));
    const double noWait = Median(Of(noWaitRuns, &Run::paintedMs));
    const double bare = Median(Of(bareRuns, &Run::paintedMs));
    const double programPss = Median(Of(programRuns, &Run::peakPssMb));
    const double barePss = Median(Of(bareRuns, &Run::peakPssMb));

    std::printf("start-up to the first letter painted, %d alternating runs each (medians)\n", count);
    std::printf("  bare QWebEngineView                  %7.0f ms   peak PSS %6.1f MB\n", bare, barePss);
    std::printf("  Quillory without the fixed wait      %7.0f ms\n", noWait);
    std::printf("  Quillory as a person starts it       %7.0f ms   peak PSS %6.1f MB\n", program, programPss);
    std::printf("  ratio without the fixed start-up wait  %.2fx\n", noWait / bare);
    std::printf("  ratio of peak PSS                      %.2fx\n", programPss / barePss);

    // The run without the wait whose time is the median, step by step.
    const Run* median = &noWaitRuns.front();
    for (const Run& run : noWaitRuns)
        if (std::abs(run.paintedMs - noWait) < std::abs(median->paintedMs - noWait)) median = &run;
    std::printf("where the program's start without the wait went (ms since main, resident kB of the main process):\n");
    for (const std::string& line : median->trace) std::printf("  %s\n", line.c_str() + std::string("quillory-startup ").size());
    return 0;
}
