// Putting a copy of a sent message into a folder of the person's IMAP mailbox: IMAP
// APPEND over libcurl, the copy flagged \Seen, one connection and one look for the
// folder for all the copies of a send. Blocking, like the SMTP transfer: it runs on
// the thread that calls it.
#pragma once

#include <memory>
#include <string>

#include "mail/smtp_connection_plan.h"
#include "mail/smtp_server.h"
#include "mail/smtp_transport.h"

namespace quillory::mail {

struct ImapAccount {
    std::string host;
    std::string port;    // the text of a Port box; empty means 993
    std::string user;
    std::string password;
    std::string folder;  // as the person typed it (UTF-8); empty: the folder the server marks \Sent
    std::string caFile;  // certificates to trust instead of the system's (for tests)
    TimeLimits limits{};
};

// Port 993 is TLS from the first byte (imaps://); any other port asks for STARTTLS, and
// fails without it unless the server is on this machine. Throws SendError:
// InvalidPort, or Connection for an empty or malformed server name.
ConnectionPlan PlanImapConnection(const ImapAccount& account);

class ImapSession {
public:
    explicit ImapSession(ImapAccount account);
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // Appends `message` (the bytes the SMTP server took) to the folder, flagged \Seen.
    // The first call finds the folder: the person's, else the one LIST marks \Sent
    // (asked with RETURN (SPECIAL-USE), then plainly for servers without it), else one
    // whose last level is "Sent", else "Sent", created when the server has none. The
    // connection stays open for the next call; one that broke before any byte of the
    // message went is opened again, once. Only the observer's cancel is used. Throws
    // SendError.
    void Append(const std::string& message, TransferObserver& observer);

    // The folder the copies go to, as the server writes its name; empty until known.
    const std::string& Folder() const { return folder_; }

private:
    struct Connection;
    struct Exchange;
    void FindFolder(TransferObserver& observer);
    void Perform(Exchange& exchange, TransferObserver& observer);

    ImapAccount account_;
    ConnectionPlan plan_;
    std::string folder_;
    bool mayCreate_ = false;  // the folder is the "Sent" we chose for lack of one
    std::unique_ptr<Connection> connection_;
};

} // namespace quillory::mail
