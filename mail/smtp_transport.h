// Sending one message to one recipient over SMTP. Blocking: it runs on the thread that
// calls it, and calls the observer on that thread.
#pragma once

#include <cstddef>
#include <string>

namespace quillory::mail {

struct SmtpServer {
    std::string host;
    std::string port;  // the text of the Port box; empty means 25
    std::string user;  // empty: no login
    std::string password;
    std::string caFile;  // certificates to trust instead of the system's (for tests)
};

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
};

// Connects, sends `message` (as WriteMessage makes it) from `from` to `to` and
// disconnects: one connection per call, nothing kept between calls. The addresses go
// to the server exactly as given. There is no time-out: a silent server is waited for
// until the observer cancels. Throws SendError.
void TransmitMessage(const SmtpServer& server, const std::string& from, const std::string& to,
                     const std::string& message, TransferObserver& observer);

} // namespace quillory::mail
