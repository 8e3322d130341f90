// Sending a letter to a recipient list through the main window, as a person does it:
// the Email page's boxes filled, "Use recipient list" chosen, the list's path typed and
// Send pressed, into Postfix's smtp-sink on loopback; once with a connection per
// message, once with "Keep the connection open for a list" ticked on the Preferences page. In the same run
// the mail core alone sends the same letter to as many addresses (compose and send per address, as
// bench_send_letters measures it), and smtp-source sends the same number of messages.
// While the window sends, a 10 ms timer measures how late it fires: how long the event
// loop takes to answer.
//
// Then the mail core's own list sender (SendList: the list read as it goes, a journal
// line per address) sends the same list, with one connection per message and with one
// for the whole list, with the growth of RSS it causes.
//
// usage: bench_list_send [--lines N] [--without-window]
//        N: default 500; a long list: --lines 100000. QUILLORY_BENCH_LIST_LINES=N has
//        the same effect. --without-window leaves the window out.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/mail/core_sender.h"
#include "bench/mail/postfix_tools.h"
#include "bench_window.h"
#include "engine/file_io.h"
#include "mail/letter_message.h"
#include "mail/list_sender.h"
#include "mail/message_writer.h"
#include "ui/file_chooser.h"

namespace {

using namespace quillory::bench;

const std::string kFrom = "margaret@example.org";

double ResidentMegabytes(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + std::char_traits<char>::length(field)) / 1024.0;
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

// SendList's owner: the letter file composed for each address, as the core does it.
class BenchListOwner : public quillory::mail::ListSendOwner {
public:
    BenchListOwner(std::string letterFile, std::string templateFolder)
        : letterFile_(std::move(letterFile)), templateFolder_(std::move(templateFolder)) {}
    quillory::mail::OutgoingLetter LetterFor(const quillory::Recipient& recipient) override {
        const std::string& address = recipient.address;
        quillory::mail::LetterMessageRequest request{
            address, kFrom, "A letter from Margaret", letterFile_, "utf-8", {}, {}};
        request.pictures.templateFolder = templateFolder_;
        return {
            kFrom, address,
            quillory::mail::WriteMessage(quillory::mail::ComposeLetterMessage(request), std::time(nullptr))};
    }
    bool CancelRequested() override { return false; }
    quillory::mail::TransferObserver& Observer() override { return observer_; }

private:
    std::string letterFile_, templateFolder_;
    quillory::mail::TransferObserver observer_;
};

struct ListSenderResult {
    double msPerMessage = 0, rssGrowth = 0;
    std::size_t sent = 0;
};

ListSenderResult TimeListSender(const std::string& list, const std::string& letterFile,
                                const std::string& templateFolder, int port, bool oneConnection) {
    BenchListOwner owner(letterFile, templateFolder);
    quillory::mail::ListSendSettings settings;
    settings.keepConnection = oneConnection;
    double rssBefore = ResidentMegabytes();
    auto start = Clock::now();
    auto summary = quillory::mail::SendList(list, quillory::mail::ListStart::FromTheTop,
                                            {"127.0.0.1", std::to_string(port), "", "", ""}, settings, owner);
    double seconds = SecondsSince(start);
    return {seconds * 1000 / static_cast<double>(summary.lines), ResidentMegabytes() - rssBefore,
            summary.sent};
}

int ListLines(int argc, char** argv) {
    int lines = 500;
    if (const char* fromEnvironment = std::getenv("QUILLORY_BENCH_LIST_LINES"))
        lines = std::atoi(fromEnvironment);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--lines") lines = std::atoi(argv[++i]);
    return lines;
}

struct WindowResult {
    double seconds = 0;
    double rssStart = 0, rssEnd = 0;
    std::vector<double> lateness;
    int boxes = 0;
    QString firstBox;
};

// The person's way: the Email page filled in, "Use recipient list", the list's path
// typed, Send pressed; until Send can be pressed again and the progress dialog is gone
// (the send may run inside the click or after it).
WindowResult SendThroughTheWindow(BenchWindow& program, const QString& list, int lines, int port,
                                  bool keepConnection) {
    QWidget& window = *program.form1;
    WindowResult result;
    MessageBoxes::SetResponder([&](const QString& caption, const QString& text) {
        if (caption == "Check before sending") return QMessageBox::Yes;  // "Send anyway"
        if (result.boxes++ == 0) result.firstBox = text;
        return QMessageBox::Ok;
    });
    Control<FileChooser>(window, "LMDFileOpenEdit1")->Edit()->setText(program.Template("ENBusiness.htm"));
    Control<QPushButton>(window, "LoadTemplateBtn")->click();
    WaitForPaint(*Control<QWebEngineView>(window, "CppWebBrowser1"));
    Control<QLineEdit>(window, "ServerEd")->setText("127.0.0.1");
    Control<QLineEdit>(window, "PortEd")->setText(QString::number(port));
    Control<QLineEdit>(window, "FromEd")->setText(QString::fromStdString(kFrom));
    Control<QLineEdit>(window, "SubjectEd")->setText("A letter from Margaret");
    Control<QButtonGroup>(window, "RadioGroup1")->button(1)->click();
    Control<FileChooser>(window, "RecipListEd")->Edit()->setText(list);
    Control<QCheckBox>(window, "CBKeepConnection")->setChecked(keepConnection);
    auto* send = Control<QPushButton>(window, "SendMailBtn");

    std::fprintf(stderr, "bench_list_send: the window sends to %d addresses%s\n", lines,
                 keepConnection ? " on one connection" : "");
    EventLoopProbe probe;
    // The pane goes on with its own work for a while after painting: RSS at the start is
    // taken once the window has been idle for two seconds.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.rssStart = ResidentMegabytes();
    QElapsedTimer elapsed;
    elapsed.start();
    probe.measuring = true;
    send->click();
    auto sending = [&] {
        QWidget* progress = ProgressDialog();
        return !send->isEnabled() || (progress && progress->isVisible());
    };
    while (sending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    result.seconds = elapsed.nsecsElapsed() / 1e9;
    probe.measuring = false;
    result.rssEnd = ResidentMegabytes();
    result.lateness = probe.lateness;
    MessageBoxes::SetResponder([](const QString&, const QString&) { return QMessageBox::Ok; });
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const int lines = ListLines(argc, argv);
    bool withWindow = true;
    for (int i = 1; i < argc; ++i) withWindow = withWindow && std::string(argv[i]) != "--without-window";
    if (lines < 1) {
        std::fprintf(stderr, "usage: %s [--lines N] [--without-window]\n", argv[0]);
        return 2;
    }
    BrowserPane::RegisterScheme();
    QApplication app(argc, argv);
    try {
        SmtpSink sink;
        BenchWindow program;
        QString list = program.dir.filePath("db/bench-list.txt");
        WriteList(list, lines);
        WindowResult window, windowOne;
        if (withWindow) {
            window = SendThroughTheWindow(program, list, lines, sink.Port(), false);
            windowOne = SendThroughTheWindow(program, list, lines, sink.Port(), true);
        }

        // The letter file the window sent from, with its pictures; the delivered fixture
        // when there is no such file.
        std::string letterFile = program.dir.filePath("temp0001.htm").toStdString();
        std::string templateFolder = program.dir.filePath("templates").toStdString();
        if (!quillory::FileExists(letterFile)) {
            std::string letter =
                quillory::ReadFileBytes(QUILLORY_MAIL_BENCH_DIR "/fixture/letter.htm").value_or("");
            for (size_t at; (at = letter.find("@PICTURES@")) != std::string::npos;)
                letter.replace(at, 10, QUILLORY_MAIL_BENCH_DIR "/fixture");
            std::ofstream(letterFile, std::ios::binary) << letter;
        }
        const int coreCount = std::min(lines, 2000);
        CoreSendResult core = SendWithMailCore(letterFile, templateFolder, kFrom, sink.Port(), coreCount);
        CoreSendResult coreOne =
            SendWithMailCore(letterFile, templateFolder, kFrom, sink.Port(), coreCount, true);
        std::string messageLf = program.dir.filePath("message-lf.eml").toStdString();
        std::string message = core.firstMessage;
        for (size_t at = 0; (at = message.find("\r\n", at)) != std::string::npos;) message.erase(at, 1);
        std::ofstream(messageLf, std::ios::binary) << message;
        double sourceSeconds =
            TimeSmtpSource(messageLf, sink.Port(), coreCount, kFrom, "reader0@example.org");
        double sourceOneConnection =
            TimeSmtpSource(messageLf, sink.Port(), coreCount, kFrom, "reader0@example.org", true);
        ListSenderResult listSender =
            TimeListSender(list.toStdString(), letterFile, templateFolder, sink.Port(), false);
        ListSenderResult listSenderOne =
            TimeListSender(list.toStdString(), letterFile, templateFolder, sink.Port(), true);

        double corePer = core.seconds * 1000 / coreCount;
        std::printf("List of %d lines to smtp-sink on 127.0.0.1:%d (message %.1f KB)\n", lines, sink.Port(),
                    core.firstMessage.size() / 1024.0);
        if (withWindow)
            std::printf("  main window (Send pressed)           %8.3f ms/message  (%.1f s in all)\n",
                        window.seconds * 1000 / lines, window.seconds);
        std::printf("  mail core (compose + send), %5d    %8.3f ms/message\n", coreCount, corePer);
        std::printf("  mail core, one connection, %5d     %8.3f ms/message\n", coreCount,
                    coreOne.seconds * 1000 / coreCount);
        std::printf("  smtp-source -s 1 -m %-5d           %8.3f ms/message\n", coreCount,
                    sourceSeconds * 1000 / coreCount);
        std::printf("  smtp-source -s 1 -m %-5d -d        %8.3f ms/message  (one connection for all)\n",
                    coreCount, sourceOneConnection * 1000 / coreCount);
        if (withWindow)
            std::printf("  main window, connection kept         %8.3f ms/message  (%.1f s in all)\n",
                        windowOne.seconds * 1000 / lines, windowOne.seconds);
        std::printf("  SendList, %d lines                %8.3f ms/message  (RSS growth %.1f MB, %zu sent)\n",
                    lines, listSender.msPerMessage, listSender.rssGrowth, listSender.sent);
        std::printf("  SendList, one connection           %8.3f ms/message  (RSS growth %.1f MB, %zu sent)\n",
                    listSenderOne.msPerMessage, listSenderOne.rssGrowth, listSenderOne.sent);
        if (!withWindow) return 0;
        std::printf("  window: RSS at start %.1f MB, at end %.1f MB (growth %.1f MB)\n", window.rssStart,
                    window.rssEnd, window.rssEnd - window.rssStart);
        std::printf("  window, connection kept: RSS at start %.1f MB, at end %.1f MB (growth %.1f MB)\n",
                    windowOne.rssStart, windowOne.rssEnd, windowOne.rssEnd - windowOne.rssStart);
        std::printf(
            "  window: event loop answered within p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu ticks)\n",
            Percentile(window.lateness, 0.5), Percentile(window.lateness, 0.99),
            Percentile(window.lateness, 1.0), window.lateness.size());
        window.boxes += windowOne.boxes;
        if (window.firstBox.isEmpty()) window.firstBox = windowOne.firstBox;
        if (window.boxes > 0)
            std::printf("  %d message boxes during the send; the first: %s\n", window.boxes,
                        qPrintable(window.firstBox));
        std::printf("window/core %.2f\n", window.seconds * 1000 / lines / corePer);
        return window.boxes == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_list_send: %s\n", e.what());
        return 1;
    }
}
