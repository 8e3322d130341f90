// How soon a Cancel ends a send, in the states where a transfer waits on the server:
// a server that never greets, one that holds its reply to RCPT, and one that sits on
// the message's final dot (tests/mail/smtp_test_server.py plays each). Each state is
// cancelled twice: through the immediate cut the program uses, and only through the
// flag that libcurl's progress callback asks about, for scale. The figures are the
// milliseconds from the request until TransmitMessage has returned.
//
// usage: bench_cancel [--rounds N]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "mail/send_error.h"
#include "mail/smtp_transport.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quillory;

class Waiting : public mail::TransferObserver {
public:
    explicit Waiting(bool cutAtOnce) : cutAtOnce_(cutAtOnce) {}
    void Sent(std::size_t bytes) override { sent = bytes; }
    bool CancelRequested() override { return cancel; }
    void CancelAvailable(std::function<void()> cancelNow) override {
        std::lock_guard lock(mutex_);
        cancelNow_ = std::move(cancelNow);
    }
    void Cancel() {
        std::lock_guard lock(mutex_);
        cancel = true;
        if (cutAtOnce_ && cancelNow_) cancelNow_();
    }
    std::atomic<bool> cancel {false};
    std::atomic<std::size_t> sent {0};

private:
    bool cutAtOnce_;
    std::mutex mutex_;
    std::function<void()> cancelNow_;
};

// Milliseconds from Cancel until the call returned, once `waiting` says the state is reached.
double CancelMs(const std::vector<std::string>& flags, bool cutAtOnce, const std::string& message,
                const std::function<bool(const Waiting&)>& waiting) {
    std::vector<std::string> argv {testing::kPython, testing::kMailTestScripts + "/smtp_test_server.py"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    testing::ChildProcess server(argv);
    std::string port = server.ReadLine(30);
    Waiting observer(cutAtOnce);
    auto sending = std::async(std::launch::async, [&] {
        try {
            mail::TransmitMessage({"127.0.0.1", port, "", "", ""}, "me@example.org", "ana@example.org", message,
                                  observer);
        } catch (const mail::SendError& error) {
            if (!observer.cancel) std::fprintf(stderr, "unexpected: %s\n", error.what());
        }
    });
    while (!waiting(observer)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300 + std::rand() % 700));  // somewhere in the wait
    auto start = Clock::now();
    observer.Cancel();
    sending.wait();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
    std::string message = "Subject: bench\r\n\r\n";
    for (int line = 0; line < 250; ++line) message += std::string(76, 'x') + "\r\n";
    struct State {
        const char* name;
        std::vector<std::string> flags;
        std::function<bool(const Waiting&)> waiting;
    };
    auto settled = [](const Waiting&) { return true; };
    const State states[] = {
        {"silent server", {"--silent"}, settled},
        {"reply to RCPT held", {"--hold-reply", "RCPT"}, settled},
        {"final dot held", {"--hold-reply", "END"}, [&](const Waiting& w) { return w.sent == message.size(); }},
    };
    std::printf("%-22s %14s %14s %8s\n", "state", "cut (ms)", "flag (ms)", "ratio");
    for (const State& state : states) {
        double cut = 0, flag = 0;
        for (int round = 0; round < rounds; ++round) {
            cut = std::max(cut, CancelMs(state.flags, true, message, state.waiting));
            flag = std::max(flag, CancelMs(state.flags, false, message, state.waiting));
        }
        std::printf("%-22s %14.1f %14.1f %8.3f\n", state.name, cut, flag, cut / flag);
    }
    std::printf("worst of %d rounds each; ratio = cut / flag\n", rounds);
}
