// Postfix's smtp-sink and smtp-source for the sending benchmarks: starting them, a free
// loopback port, and waiting for a child to end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The current environment, passed unchanged to every spawned child.
extern char** environ;

namespace quillory::bench {

using Clock = std::chrono::steady_clock;

inline const std::string kSmtpSink = "/usr/sbin/smtp-sink";
inline const std::string kSmtpSource = "/usr/sbin/smtp-source";

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Starts argv[0] as a path with no PATH search and returns its pid without waiting. When stdoutFd
// is given, the child's standard output is redirected to it. The caller must reap the child,
// either through WaitForSuccess or with waitpid.
inline pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    std::vector<char*> args;
    // The pointers stay valid only while argv lives, which covers the spawn call. The const_cast
    // is there because posix_spawn takes non-const char pointers.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, so any nonzero value here
    // means the program did not start.
    if (failed) throw std::runtime_error("cannot start " + argv[0] + " (is the postfix package installed?)");
    return pid;
}

// Blocks until the child ends, then throws if it was ended by a signal or exited with a nonzero
// status.
inline void WaitForSuccess(pid_t pid, const std::string& what) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(what + " failed");
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back before the
// probe socket is closed.
inline int FreeLoopbackPort() {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// A successful connect means something is listening; SmtpSink uses this to poll for readiness.
inline bool Accepts(int port) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    bool ok = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return ok;
}

// smtp-sink on a free loopback port for as long as the object lives.
class SmtpSink {
public:
    SmtpSink() : port_(FreeLoopbackPort()) {
        std::vector<std::string> argv {kSmtpSink};
        if (::geteuid() == 0) argv.insert(argv.end(), {"-u", "nobody"});  // it refuses to run as root otherwise
        argv.insert(argv.end(), {"127.0.0.1:" + std::to_string(port_), "256"});
        pid_ = Spawn(argv);
        // Polls every 20 ms and gives up after 10 seconds, so the sink is accepting connections
        // before the constructor returns.
        for (auto start = Clock::now(); !Accepts(port_);) {
            if (SecondsSince(start) > 10) throw std::runtime_error("smtp-sink did not start listening");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Terminates the sink and reaps it, so no zombie outlives the object.
    ~SmtpSink() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // Copying is deleted so that exactly one object kills and reaps the child.
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;
    int Port() const { return port_; }

private:
    int port_;
    pid_t pid_ = -1;
};

// Seconds that smtp-source takes for `count` messages of the file `messageLf` (LF line
// ends: it adds CR LF itself), one connection each or, with `oneConnection`, all on one.
inline double TimeSmtpSource(const std::string& messageLf, int port, int count, const std::string& from,
                             const std::string& to, bool oneConnection = false) {
    std::vector<std::string> argv {kSmtpSource, "-s", "1", "-m", std::to_string(count), "-F", messageLf, "-f", from,
                                   "-t", to};
    // The -d flag is added only when all messages should share one connection.
    if (oneConnection) argv.push_back("-d");
    argv.push_back("127.0.0.1:" + std::to_string(port));
    auto start = Clock::now();
    // The measured time includes starting and ending the smtp-source process as well as the
    // sending.
    WaitForSuccess(Spawn(argv), "smtp-source");
    return SecondsSince(start);
}

} // namespace quillory::bench
