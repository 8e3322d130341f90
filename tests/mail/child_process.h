// Runs helper programs of the mail tests (the Python test server and message
// inspector, openssl) with their standard output on a pipe.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace quillory::testing {

inline const std::string kPython = "/usr/bin/python3";
inline const std::string kMailTestScripts = QUILLORY_MAIL_TEST_SCRIPTS;

class ChildProcess {
public:
    // Starts argv[0] (a path) with the given arguments; throws std::runtime_error.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of output without its line end; throws when the program ends
    // first or writes nothing for `seconds`.
    std::string ReadLine(int seconds);
    // All remaining output, then waits for the program; throws when it fails.
    std::string ReadAllAndWait();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// The program's whole output; throws std::runtime_error when it exits with an error.
std::string RunProgram(const std::vector<std::string>& argv);

} // namespace quillory::testing
