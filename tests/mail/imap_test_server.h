// Dovecot on a free loopback port (imap_test_server.py), with one user, kate, for as
// long as the object lives; and its folders read back over IMAP (imap_read_folder.py).
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine/file_io.h"
#include "mail/imap_append.h"
#include "temp_dir.h"

namespace quillory::testing {

class ImapTestServer {
public:
    // `flags` as the script takes them, such as {"--sent-folder", "Sent Items"}.
    explicit ImapTestServer(const std::vector<std::string>& flags) {
        std::vector<std::string> argv {kPython, kMailTestScripts + "/imap_test_server.py", "--dir", home_.Path("")};
        argv.insert(argv.end(), flags.begin(), flags.end());
        process_ = std::make_unique<ChildProcess>(argv);
        port_ = process_->ReadLine(120);
        log_ = process_->ReadLine(10);
    }
    ~ImapTestServer() {
        const std::string pidFile = home_.Path("run/master.pid");
        const std::string pid = ReadFileBytes(pidFile).value_or("");
        process_.reset();  // Dovecot follows the script it was started by
        for (int i = 0; i < 200 && !pid.empty() && Running(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ImapTestServer(const ImapTestServer&) = delete;
    ImapTestServer& operator=(const ImapTestServer&) = delete;

    const std::string& Port() const { return port_; }
    std::string Log() const { return ReadFileBytes(log_).value_or(""); }
    // Dovecot's log lines that have `text`.
    std::vector<std::string> LogLines(const std::string& text) const {
        std::vector<std::string> lines;
        std::istringstream log(Log());
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos) lines.push_back(line);
        return lines;
    }
    mail::ImapAccount Account(const std::string& caFile = "", const std::string& folder = "") const {
        return {"127.0.0.1", port_, "kate", "secret", folder, caFile, {}};
    }

    struct Kept {
        std::string bytes;
        std::string flags;
    };
    // The messages of `folder` (its name as IMAP writes it), over STARTTLS when `caFile`
    // is given.
    std::vector<Kept> Read(const std::string& folder, const std::string& caFile = "") const {
        TempDir out;
        std::vector<std::string> argv {kPython, kMailTestScripts + "/imap_read_folder.py", "--port", port_,
                                       "--folder", folder, "--out", out.Path("")};
        if (!caFile.empty()) argv.insert(argv.end(), {"--ca", caFile});
        const int count = std::stoi(RunProgram(argv));
        std::vector<Kept> kept;
        for (int number = 1; number <= count; ++number) {
            char stem[16];
            std::snprintf(stem, sizeof stem, "%04d", number);
            kept.push_back({out.Read(std::string(stem) + ".eml"), out.Read(std::string(stem) + ".flags")});
        }
        return kept;
    }

private:
    // A process that has ended but is not yet reaped runs no more.
    static bool Running(const std::string& pid) {
        const std::string stat = ReadFileBytes("/proc/" + std::to_string(std::stoi(pid)) + "/stat").value_or("");
        const size_t name = stat.rfind(')');
        return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z';
    }

    TempDir home_;
    std::unique_ptr<ChildProcess> process_;
    std::string port_;
    std::string log_;
};

} // namespace quillory::testing
