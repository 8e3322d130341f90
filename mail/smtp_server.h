// The SMTP server a letter goes to, as the Email page and the settings file describe it.
#pragma once

#include <string>

namespace quillory::mail {

// How long each step of a transfer may take, in seconds, before it fails with
// SendError of kind TimedOut. The defaults are those of common mail programs.
struct TimeLimits {
    int connect = 60;   // from connecting until the server is ready for the sender
    int reply = 300;    // the server's reply to each command after that
    int message = 180;  // the message upload standing still, its final reply included
};

struct SmtpServer {
    std::string host;
    std::string port;  // the text of the Port box; empty means 25
    std::string user;  // empty: no login
    std::string password;
    std::string caFile;  // certificates to trust instead of the system's (for tests)
    TimeLimits limits {};
};

} // namespace quillory::mail
