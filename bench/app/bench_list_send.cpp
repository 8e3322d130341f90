// Sending a letter to a recipient list through the main window, as a person does it:
// the Email page's boxes filled, "Use recipient list" chosen, the list's path typed and
// Send pressed, into Postfix's smtp-sink on loopback. In the same run the mail core
// alone sends the same letter to as many addresses (compose and send per address, as
// bench_send_letters measures it), and smtp-source sends the same number of messages.
// While the window sends, a 10 ms timer measures how late it fires: how long the event
// loop takes to answer.
//
// usage: bench_list_send [--lines N]     (default 500; a long list: --lines 100000)
//        QUILLORY_BENCH_LIST_LINES=N has the same effect.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/file_chooser.h"
#include "bench/mail/core_sender.h"
#include "bench/mail/postfix_tools.h"
#include "bench_window.h"
#include "engine/file_io.h"

namespace {

using namespace quillory::bench;

const std::string kFrom = "margaret@example.org";

double ResidentMegabytes(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::char_traits<char>::length(field)) / 1024.0;
    return 0;
}

// The list is written line by line, so a long one costs the benchmark no memory.
void WriteList(const QString& path, int lines) {
    std::ofstream list(path.toStdString(), std::ios::binary);
    for (int i = 0; i < lines; ++i) list << "reader" << i << "@example.org\r\n";
}

template <class Widget>
Widget* Control(QWidget& window, const char* name) {
    auto* widget = window.findChild<Widget*>(name);
    if (!widget) {
        std::fprintf(stderr, "bench_list_send: the window has no control \"%s\"\n", name);
        std::exit(1);
    }
    return widget;
}

QWidget* ProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "TLoadDlg") return widget;
    return nullptr;
}

// Lateness of a 10 ms timer, in milliseconds, while `measuring` is set.
class EventLoopProbe {
public:
    EventLoopProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            double since = clock_.nsecsElapsed() / 1e6;
            clock_.restart();
            if (measuring) lateness.push_back(std::max(0.0, since - kIntervalMs));
        });
        clock_.start();
        timer_.start();
    }
    static constexpr int kIntervalMs = 10;
    bool measuring = false;
    std::vector<double> lateness;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

int ListLines(int argc, char** argv) {
    int lines = 500;
    if (const char* fromEnvironment = std::getenv("QUILLORY_BENCH_LIST_LINES")) lines = std::atoi(fromEnvironment);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--lines") lines = std::atoi(argv[++i]);
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = ListLines(argc, argv);
    if (lines < 1) {
        std::fprintf(stderr, "usage: %s [--lines N]\n", argv[0]);
        return 2;
    }
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    try {
        SmtpSink sink;
        BenchWindow program;
        QWidget& window = *program.form1;
        int boxes = 0;
        QString firstBox;
        MessageBoxes::SetResponder([&](const QString&, const QString& text) {
            if (boxes++ == 0) firstBox = text;
            return QMessageBox::Ok;
        });

        Control<FileChooser>(window, "LMDFileOpenEdit1")->Edit()->setText(program.Template("ENBusiness.htm"));
        Control<QPushButton>(window, "LoadTemplateBtn")->click();
        WaitForPaint(*Control<QWebEngineView>(window, "CppWebBrowser1"));

        QString list = program.dir.filePath("db/bench-list.txt");
        WriteList(list, lines);
        Control<QLineEdit>(window, "ServerEd")->setText("127.0.0.1");
        Control<QLineEdit>(window, "PortEd")->setText(QString::number(sink.Port()));
        Control<QLineEdit>(window, "FromEd")->setText(QString::fromStdString(kFrom));
        Control<QLineEdit>(window, "SubjectEd")->setText("A letter from Margaret");
        Control<QButtonGroup>(window, "RadioGroup1")->button(1)->click();
        Control<FileChooser>(window, "RecipListEd")->Edit()->setText(list);
        auto* send = Control<QPushButton>(window, "SendMailBtn");

        std::fprintf(stderr, "bench_list_send: the window sends to %d addresses\n", lines);
        EventLoopProbe probe;
        QCoreApplication::processEvents();
        double rssStart = ResidentMegabytes();
        QElapsedTimer elapsed;
        elapsed.start();
        probe.measuring = true;
        send->click();
        // The send may run inside the click or after it: it has ended when Send can be
        // pressed again and the progress dialog is gone.
        auto sending = [&] {
            QWidget* progress = ProgressDialog();
            return !send->isEnabled() || (progress && progress->isVisible());
        };
        while (sending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        double windowSeconds = elapsed.nsecsElapsed() / 1e9;
        probe.measuring = false;
        double rssEnd = ResidentMegabytes();
        double rssPeak = ResidentMegabytes("VmHWM:");

        // The letter file the window sent from, with its pictures; the delivered fixture
        // when the window keeps no such file.
        std::string letterFile = program.dir.filePath("temp0001.htm").toStdString();
        std::string templateFolder = program.dir.filePath("templates").toStdString();
        if (!quillory::FileExists(letterFile)) {
            letterFile = QUILLORY_MAIL_BENCH_DIR "/fixture/letter.htm";
            templateFolder = QUILLORY_MAIL_BENCH_DIR "/fixture";
        }
        const int coreCount = std::min(lines, 2000);
        CoreSendResult core = SendWithMailCore(letterFile, templateFolder, kFrom, sink.Port(), coreCount);
        std::string messageLf = program.dir.filePath("message-lf.eml").toStdString();
        std::string message = core.firstMessage;
        for (size_t at = 0; (at = message.find("\r\n", at)) != std::string::npos;) message.erase(at, 1);
        std::ofstream(messageLf, std::ios::binary) << message;
        double sourceSeconds = TimeSmtpSource(messageLf, sink.Port(), coreCount, kFrom, "reader0@example.org");
        double sourceOneConnection =
            TimeSmtpSource(messageLf, sink.Port(), coreCount, kFrom, "reader0@example.org", true);

        double windowPer = windowSeconds * 1000 / lines;
        double corePer = core.seconds * 1000 / coreCount;
        std::printf("List of %d lines sent by the main window to smtp-sink on 127.0.0.1:%d (message %.1f KB)\n", lines,
                    sink.Port(), core.firstMessage.size() / 1024.0);
        std::printf("  main window (Send pressed)        %8.3f ms/message  (%.1f s in all)\n", windowPer, windowSeconds);
        std::printf("  mail core (compose + send), %5d %8.3f ms/message\n", coreCount, corePer);
        std::printf("  smtp-source -s 1 -m %-5d        %8.3f ms/message\n", coreCount, sourceSeconds * 1000 / coreCount);
        std::printf("  smtp-source -s 1 -m %-5d -d     %8.3f ms/message  (one connection for all)\n", coreCount,
                    sourceOneConnection * 1000 / coreCount);
        std::printf("  RSS at start %.1f MB, at end %.1f MB (growth %.1f MB, peak %.1f MB)\n", rssStart, rssEnd,
                    rssEnd - rssStart, rssPeak);
        std::printf("  event loop answered within p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu timer ticks)\n",
                    Percentile(probe.lateness, 0.5), Percentile(probe.lateness, 0.99), Percentile(probe.lateness, 1.0),
                    probe.lateness.size());
        if (boxes > 0)
            std::printf("  %d message boxes during the send; the first: %s\n", boxes, qPrintable(firstBox));
        std::printf("window/core %.2f\n", windowPer / corePer);
        return boxes == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list_send: %s\n", e.what());
        return 1;
    }
}
