// The check before a list send, through the main window as a person meets it: a list
// file chosen on the Email page, Send pressed, and the check's window awaited and
// cancelled with Escape. Measured: the time from Send until the check's window is
// shown, the longest time the window's event loop did not answer meanwhile (a 10 ms
// timer that fires late), the peak resident memory of the process and the characters
// the check's window holds. The reference in the same run is the same flow for a list
// of one good row.
//
// usage: bench_list_send_check CASE [LIMIT_SECONDS]
//   CASE: reference | device-picture (a row whose cell holds <img src="/dev/zero">)
//         | duplicates (100,000 addresses, each listed twice) | long-cell (a 50 MB
//         address cell). LIMIT_SECONDS (default 120): a run that has not shown the check
//         by then is reported as such and ended.
// Run it under /usr/bin/time -v for the peak memory as the system counts it.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "bench_window.h"
#include "ui/file_chooser.h"

namespace {

double PeakResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void WriteList(const std::string& path, const std::string& which) {
    std::ofstream list(path, std::ios::binary);
    list << "Email,Recipient's name\r\n";
    if (which == "reference") {  // one finding: a name missing for one of two recipients
        list << "anna@example.org,Anna\r\nben@example.org,\r\n";
    } else if (which == "device-picture") {
        list << "anna@example.org,\"Anna <img src=\"\"/dev/zero\"\">\"\r\n";
    } else if (which == "duplicates") {
        for (int i = 0; i < 100000; ++i) list << "reader" << i << "@example.org,Reader\r\n";
        for (int i = 0; i < 100000; ++i) list << "reader" << i << "@example.org,Reader\r\n";
    } else if (which == "long-cell") {
        list << std::string(50 * 1000 * 1000, 'a') << "@example.org,Anna\r\n";
    }
}

// All characters the window shows in labels and text views.
qsizetype CharactersShown(QWidget* window) {
    qsizetype characters = 0;
    for (QLabel* label : window->findChildren<QLabel*>()) characters += label->text().size();
    for (QPlainTextEdit* text : window->findChildren<QPlainTextEdit*>())
        characters += text->document()->characterCount();
    return characters;
}

}  // namespace

int main(int argc, char** argv) {
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    const std::string which = argc > 1 ? argv[1] : "reference";
    const int limitSeconds = argc > 2 ? std::atoi(argv[2]) : 120;
    BenchWindow window;
    MessageBoxes::SetResponder({});  // the check's window is shown as a person sees it
    TForm1& form = *window.form1;
    form.LoadTemplate(window.Template("ENThankYou.htm"));
    Email(form)->ServerEd->setText("127.0.0.1");
    Email(form)->PortEd->setText("9");
    Email(form)->FromEd->setText("kate@example.org");
    const std::string list = window.dir.filePath("db/bench.csv").toStdString();
    WriteList(list, which);
    Email(form)->UseRecipientList->click();
    Email(form)->RecipListEd->ShowPath(QString::fromStdString(list));
    QTest::qWait(200);

    std::atomic<bool> done = false;
    QElapsedTimer clock;
    std::thread watchdog([&] {
        for (int tenth = 0; tenth < limitSeconds * 10 && !done; ++tenth) ::usleep(100000);
        if (done) return;
        std::printf("%s: the check's window was not shown within %d s; peak memory %.0f MB\n", which.c_str(),
                    limitSeconds, PeakResidentMegabytes());
        std::fflush(stdout);
        ::_exit(2);
    });

    double shownMs = -1, longestStallMs = 0;
    qsizetype characters = 0;
    QElapsedTimer sinceTick;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        longestStallMs = std::max(longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - 10);
        sinceTick.start();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle() == "Check before sending") modal = top;
        }
        if (!modal || !modal->isVisible()) return;
        if (modal->windowTitle() == "Check before sending" && shownMs < 0) {
            shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            characters = CharactersShown(modal);
        }
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    sinceTick.start();
    poll.start();
    clock.start();
    Email(form)->SendMailBtn->click();
    while (shownMs < 0 && clock.elapsed() < limitSeconds * 1000) QTest::qWait(10);
    // Until the send has ended (the person cancelled).
    while (!Email(form)->SendMailBtn->isEnabled() && clock.elapsed() < limitSeconds * 1000) QTest::qWait(10);
    done = true;
    watchdog.join();
    std::printf("%s: check shown after %.0f ms; the window's longest stall %.0f ms; peak memory %.0f MB; "
                "%lld characters shown\n",
                which.c_str(), shownMs, longestStallMs, PeakResidentMegabytes(),
                static_cast<long long>(characters));
    return shownMs < 0 ? 1 : 0;
}
