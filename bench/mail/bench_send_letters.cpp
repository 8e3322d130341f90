// How fast the mail core sends: a ~30 KB letter with two pictures goes to N addresses,
// one connection per message, into Postfix's smtp-sink on loopback. For scale, Postfix's
// smtp-source and a short Python smtplib program then send the same message bytes the
// same number of times to the same sink.
//
// usage: bench_send_letters [--messages N]     (needs the postfix package)

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "mail/message_writer.h"
#include "mail/smtp_transport.h"
#include "core_sender.h"
#include "postfix_tools.h"

namespace {

using namespace quillory::bench;
namespace fs = std::filesystem;
using namespace quillory;

const std::string kFixtureDir = QUILLORY_MAIL_BENCH_DIR "/fixture";
const std::string kPythonSender = QUILLORY_MAIL_BENCH_DIR "/python_sender.py";
const std::string kFrom = "margaret@example.org";

// Runs the program and returns its standard output.
std::string RunForOutput(const std::vector<std::string>& argv) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = Spawn(argv, ends[1]);
    ::close(ends[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
    ::close(ends[0]);
    WaitForSuccess(pid, argv[0]);
    return output;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

// The same finished message sent to one address again and again: the sending alone,
// as the other two senders do it.
double SendSameMessage(const std::string& message, int port, int count) {
    mail::SmtpServer server {"127.0.0.1", std::to_string(port), "", "", ""};
    mail::TransferObserver observer;
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) mail::TransmitMessage(server, kFrom, "reader0@example.org", message, observer);
    return SecondsSince(start);
}

} // namespace

int main(int argc, char** argv) {
    int count = 500;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--messages") count = std::atoi(argv[++i]);
    if (count < 1) {
        std::fprintf(stderr, "usage: %s [--messages N]\n", argv[0]);
        return 2;
    }

    try {
        std::string workPattern = (fs::temp_directory_path() / "quillory-bench-XXXXXX").string();
        fs::path work = ::mkdtemp(workPattern.data());
        std::string letterFile = (work / "temp0001.htm").string();
        auto letter = ReadFileBytes(kFixtureDir + "/letter.htm");
        if (!letter || !WriteFileAtomically(letterFile, Replaced(*letter, "@PICTURES@", kFixtureDir)))
            throw std::runtime_error("cannot prepare the letter file in " + work.string());

        SmtpSink sink;
        int port = sink.Port();

        CoreSendResult ours = SendWithMailCore(letterFile, "", kFrom, port, count);
        const std::string& message = ours.firstMessage;
        double sendOnlySeconds = SendSameMessage(message, port, count);

        // smtp-source adds CR LF after each line of its file: it gets the lines without.
        std::string forSmtpSource = (work / "message-lf.eml").string();
        WriteFileAtomically(forSmtpSource, Replaced(message, "\r\n", "\n"));
        double sourceSeconds = TimeSmtpSource(forSmtpSource, port, count, kFrom, "reader0@example.org");

        std::string forPython = (work / "message.eml").string();
        WriteFileAtomically(forPython, message);
        double pythonSeconds = std::stod(RunForOutput(
            {"/usr/bin/python3", kPythonSender, "127.0.0.1", std::to_string(port), std::to_string(count), forPython}));

        fs::remove_all(work);

        double oursPer = ours.seconds / count, sourcePer = sourceSeconds / count, pythonPer = pythonSeconds / count;
        double sendOnlyPer = sendOnlySeconds / count;
        std::printf("%d messages of %.1f KB (letter %.1f KB + 2 pictures), one connection each, to smtp-sink on "
                    "127.0.0.1:%d\n",
                    count, message.size() / 1024.0, letter->size() / 1024.0, port);
        std::printf("  Quillory (compose + TransmitMessage) %9.6f s/message  (of which composing %.6f)\n", oursPer,
                    ours.composeSeconds / count);
        std::printf("  Quillory, the same message again     %9.6f s/message  (sending alone)\n", sendOnlyPer);
        std::printf("  smtp-source -s 1 -m %-5d            %9.6f s/message\n", count, sourcePer);
        std::printf("  Python smtplib                       %9.6f s/message\n", pythonPer);
        std::printf("  Quillory / smtp-source  %.2f\n", oursPer / sourcePer);
        std::printf("  Quillory / Python       %.2f\n", oursPer / pythonPer);
        std::printf("  sending alone: Quillory / smtp-source %.2f, Quillory / Python %.2f\n", sendOnlyPer / sourcePer,
                    sendOnlyPer / pythonPer);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_send_letters: %s\n", e.what());
        return 1;
    }
}
