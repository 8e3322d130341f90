/*
 * Copies a sent message into the Sent folder through the IMAP session and returns any failure as a
 * value instead of throwing. The failure that ends copying is kept in givenUp_ and returned on
 * every later call without contacting the server.
 */
#include "mail/sent_copy.h"

#include <exception>

namespace quillory::mail {

namespace {

bool WouldRepeat(SendError::Kind kind) {
    switch (kind) {
    case SendError::Kind::Connection:
    case SendError::Kind::Authentication:
    case SendError::Kind::Tls:
    case SendError::Kind::InsecureLogin:
    case SendError::Kind::InvalidPort:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<SendError> SentCopies::Copy(const std::string& message, TransferObserver& observer) {
    if (givenUp_) return givenUp_;
    std::optional<SendError> failure;
    try {
        session_.Append(message, observer);
        failuresInARow_ = 0;
        return std::nullopt;
    } catch (const SendError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = SendError(SendError::Kind::Other, std::string("Copying failed: ") + error.what());
    }
    // A cancel neither counts toward the failures in a row nor ends copying, so the next letter is
    // still copied.
    if (failure->kind() == SendError::Kind::Cancelled) return failure;
    if (WouldRepeat(failure->kind()) || ++failuresInARow_ >= 2) givenUp_ = failure;
    return failure;
}

} // namespace quillory::mail
