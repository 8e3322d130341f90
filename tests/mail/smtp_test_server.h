// The Python SMTP test server (smtp_test_server.py) on a free loopback port, for as
// long as the object lives.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"
#include "mail/smtp_transport.h"

namespace quillory::testing {

class SmtpTestServer {
public:
    // `flags` as the script takes them, such as {"--refuse-recipient", "bob@example.org"}.
    explicit SmtpTestServer(const std::vector<std::string>& flags)
        : process_(Command(flags)), port_(process_.ReadLine(120)) {}

    const std::string& Port() const { return port_; }
    mail::SmtpServer Server() const { return {"127.0.0.1", port_, "", "", ""}; }

private:
    static std::vector<std::string> Command(const std::vector<std::string>& flags) {
        std::vector<std::string> argv {kPython, kMailTestScripts + "/smtp_test_server.py"};
        argv.insert(argv.end(), flags.begin(), flags.end());
        return argv;
    }

    ChildProcess process_;
    std::string port_;
};

// Certificates made with the openssl command: a test CA, a server certificate it
// signed, and a self-signed one. Both server certificates name localhost and
// 127.0.0.1.
struct TestCertificates {
    std::string caFile;
    std::string signedCert, signedKey;
    std::string selfSignedCert, selfSignedKey;
};

TestCertificates MakeTestCertificates(const std::string& folder);

} // namespace quillory::testing
