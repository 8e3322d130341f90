// Sending one message to one recipient over SMTP. Blocking: it runs on the thread that
// calls it, and calls the observer on that thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/smtp_server.h"

namespace quillory::mail {

class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // Once per call, when the server has greeted and, where asked for, encryption and
    // login are done: just before the sender is named.
    virtual void Connected() {}
    // Bytes of the message handed to the server so far; ends at the message's size.
    virtual void Sent(std::size_t bytes) { (void)bytes; }
    // Asked about once a second at the least, also while the server is silent; true
    // ends the call with SendError of kind Cancelled.
    virtual bool CancelRequested() { return false; }
    // At the start of the call: a function that ends it at once (SendError of kind
    // Cancelled), callable from any thread and harmless once the call has returned.
    virtual void CancelAvailable(std::function<void()> cancelNow) { (void)cancelNow; }
};

// Connects, sends `message` (as WriteMessage makes it) from `from` to `to` and to the
// envelope addresses of its copies `alsoTo` (Cc and Bcc, each a RCPT TO after the
// recipient's) and disconnects: one connection per call, nothing kept between calls.
// The addresses go to the server exactly as given. Each step is limited by
// `server.limits`. Throws SendError; a refused copy refuses the message, naming that
// address.
void TransmitMessage(const SmtpServer& server, const std::string& from, const std::string& to,
                     const std::string& message, TransferObserver& observer,
                     const std::vector<std::string>& alsoTo = {});

// Sends the messages of a list over one connection, as long as it serves: each
// Transmit goes out on the connection the previous one used (libcurl keeps it open),
// and after any failure the next Transmit opens a fresh one. The connection closes
// (with QUIT) when the session ends. Same errors and observer calls as TransmitMessage.
class SmtpSession {
public:
    explicit SmtpSession(SmtpServer server);
    ~SmtpSession();
    SmtpSession(const SmtpSession&) = delete;
    SmtpSession& operator=(const SmtpSession&) = delete;

    void Transmit(const std::string& from, const std::string& to, const std::string& message,
                  TransferObserver& observer, const std::vector<std::string>& alsoTo = {});

private:
    struct Connection;
    SmtpServer server_;
    std::unique_ptr<Connection> connection_;
};

} // namespace quillory::mail
