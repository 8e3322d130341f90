/*
 * Starts a helper program with posix_spawn and gives the test its standard output through a pipe.
 * ReadLine returns one line at a time with a timeout and keeps any bytes after that line in
 * buffered_, where the next ReadLine or ReadAllAndWait finds them. ReadAllAndWait reads the pipe
 * to its end and then reaps the child. The destructor kills and reaps a child that was never
 * waited for. RunProgram chains starting and reading for commands that run once.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace quillory::testing {

namespace {

std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line;
    // Joins the arguments with single spaces, for error messages.
    for (const auto& arg : argv) line += (line.empty() ? "" : " ") + arg;
    return line;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    // Both pipe ends close on exec; the child keeps only the copy that the file action makes as
    // its standard output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawn runs args[0] as a path without searching PATH; standard input and standard error
    // are inherited.
    int failed = ::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (failed) {
        ::close(output_);
        throw std::runtime_error("cannot start " + CommandLine(argv));
    }
}

ChildProcess::~ChildProcess() {
    // pid_ stays positive only until ReadAllAndWait has reaped the child.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
}

std::string ChildProcess::ReadLine(int seconds) {
    for (;;) {
        auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        pollfd ready {output_, POLLIN, 0};
        // poll takes milliseconds. Either a timeout or an error throws.
        if (::poll(&ready, 1, seconds * 1000) <= 0) throw std::runtime_error("no output from the helper program");
        char chunk[4096];
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes means the child closed its output before finishing a line.
        if (n <= 0) throw std::runtime_error("the helper program ended before it was ready");
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

std::string ChildProcess::ReadAllAndWait() {
    // Bytes that ReadLine has already buffered come first in the result.
    std::string all = std::move(buffered_);
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        all.append(chunk, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // pid_ is cleared before the status check, so after a throw the destructor does not kill or
    // wait for a child that has already been reaped.
    pid_ = -1;
    // Exiting with a non-zero code or being ended by a signal both count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the helper program failed");
    return all;
}

std::string RunProgram(const std::vector<std::string>& argv) {
    ChildProcess child(argv);
    try {
        return child.ReadAllAndWait();
    } catch (const std::runtime_error&) {
        // The rethrown error names the command line in place of the general message.
        throw std::runtime_error("failed: " + CommandLine(argv));
    }
}

} // namespace quillory::testing
