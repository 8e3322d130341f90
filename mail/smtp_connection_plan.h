// How a connection to the mail server is made: which URL, and how much encryption.
#pragma once

#include <string>
#include <string_view>

#include "engine/profile_document.h"
#include "mail/smtp_transport.h"

namespace quillory::mail {

enum class Encryption {
    Implicit,          // port 465: TLS from the first byte
    StartTlsIfOffered, // STARTTLS when the server offers it, plain text otherwise
    Required,          // STARTTLS or fail: a password must not travel in plain text
};

struct ConnectionPlan {
    std::string host;  // the server name without surrounding blanks
    std::string url;   // smtp://host:port or smtps://host:465
    int port = 25;
    Encryption encryption = Encryption::StartTlsIfOffered;
};

// Throws SendError: InvalidPort for a Port box that holds no number from 1 to 65535,
// Connection for an empty or malformed server name.
ConnectionPlan PlanConnection(const SmtpServer& server);

// The time limits of the settings file's section "SMTP time limits": keys Connect,
// Reply and Message, whole seconds. A key that is missing or holds no number of 1 or
// more keeps its default.
TimeLimits ReadTimeLimits(const ProfileDocument& settings);

// 127.0.0.0/8, ::1 and "localhost": a password may go there without encryption.
bool IsLoopbackHost(std::string_view host);

} // namespace quillory::mail
