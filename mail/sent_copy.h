// The copies of a send's messages in the person's Sent folder, made after the SMTP
// server took each message and never in its way: a copy that fails is told, not thrown,
// and nothing is sent again for it. A failure that would only repeat (the server cannot
// be reached, the login or the certificate is refused) ends the copying for the rest of
// the send, as do two failures in a row of any other kind, so a wrong password is tried
// once, not once a letter.
#pragma once

#include <optional>
#include <string>

#include "mail/imap_append.h"
#include "mail/send_error.h"
#include "mail/smtp_transport.h"

namespace quillory::mail {

class SentCopies {
public:
    explicit SentCopies(ImapAccount account) : session_(std::move(account)) {}

    // Nothing when `message` is in the Sent folder; otherwise why it is not. Uses only the
    // observer's cancel.
    std::optional<SendError> Copy(const std::string& message, TransferObserver& observer);

private:
    ImapSession session_;
    std::optional<SendError> givenUp_;
    int failuresInARow_ = 0;
};

} // namespace quillory::mail
