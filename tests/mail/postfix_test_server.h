// A private Postfix on a free loopback port (postfix_test_server.py) that takes mail
// over STARTTLS only and delivers it into a maildir per address, for as long as the
// object lives; and the messages each address received. Postfix's master runs only as
// root.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "engine/file_io.h"
#include "mail/smtp_server.h"
#include "temp_dir.h"

namespace quillory::testing {

class PostfixTestServer {
public:
    // `mailboxes`: the addresses (at example.org) mail is delivered for; every other one
    // is refused. The certificate and key serve STARTTLS.
    PostfixTestServer(const std::vector<std::string>& mailboxes, const std::string& certFile,
                      const std::string& keyFile) {
        std::vector<std::string> argv {kPython, kMailTestScripts + "/postfix_test_server.py", "--dir",
                                       home_.Path(""), "--tls-cert", certFile, "--tls-key", keyFile};
        for (const std::string& mailbox : mailboxes) argv.insert(argv.end(), {"--mailbox", mailbox});
        process_ = std::make_unique<ChildProcess>(argv);
        port_ = process_->ReadLine(120);
        log_ = process_->ReadLine(10);
    }
    // Postfix's master ends with the script, and its processes with the master; waits
    // until none of them runs any more.
    ~PostfixTestServer() {
        process_.reset();
        for (int i = 0; i < 400 && !ProcessesOf(ConfigFolder()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    PostfixTestServer(const PostfixTestServer&) = delete;
    PostfixTestServer& operator=(const PostfixTestServer&) = delete;

    mail::SmtpServer Server(const std::string& caFile) const { return {"127.0.0.1", port_, "", "", caFile}; }
    std::string Log() const { return ReadFileBytes(log_).value_or(""); }

    // The messages delivered to `localPart`@example.org as the maildir keeps them (LF
    // line ends), once there are `count` of them or `seconds` have passed: Postfix
    // delivers after it has said yes to the message.
    std::vector<std::string> Delivered(const std::string& localPart, size_t count, int seconds = 60) const {
        const std::filesystem::path folder = home_.Path("mail/" + localPart + "/new");
        std::vector<std::string> messages;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);;) {
            messages.clear();
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error))
                messages.push_back(ReadFileBytes(entry.path().string()).value_or(""));
            if (messages.size() >= count || std::chrono::steady_clock::now() > end) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::sort(messages.begin(), messages.end());
        return messages;
    }

    // The folder of this instance's main.cf and master.cf.
    std::string ConfigFolder() const { return home_.Path("etc"); }
    // The process ids of a Postfix instance that still run: Postfix hands its
    // configuration folder to each of its processes in MAIL_CONFIG.
    static std::vector<std::string> ProcessesOf(const std::string& configFolder) {
        const std::string mark = "MAIL_CONFIG=" + configFolder + std::string(1, '\0');
        std::vector<std::string> running;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string environment = ReadFileBytes(entry.path().string() + "/environ").value_or("");
            if ((environment + std::string(1, '\0')).find(mark) == std::string::npos) continue;
            const std::string stat = ReadFileBytes(entry.path().string() + "/stat").value_or("");
            const size_t name = stat.rfind(')');
            if (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z') running.push_back(pid);
        }
        return running;
    }

private:
    TempDir home_;
    std::unique_ptr<ChildProcess> process_;
    std::string port_;
    std::string log_;
};

} // namespace quillory::testing
