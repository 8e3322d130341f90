// The one error type of sending: what went wrong, in a sentence meant for a person.
#pragma once

#include <string>

#include "engine/errors.h"

namespace quillory::mail {

class SendError : public EngineError {
public:
    enum class Kind {
        Cancelled,       // the observer asked to stop
        Connection,      // no such server, refused, lost, or no server name at all
        TimedOut,        // a step took longer than its time limit
        Refused,         // the server answered a sender, recipient or the message with 4xx/5xx
        Authentication,  // user name or password not accepted
        Tls,             // certificate not verified or no secure connection possible
        InsecureLogin,   // the password was not sent because there was no encryption
        InvalidPort,     // the Port box holds no number from 1 to 65535
        Picture,         // a picture of the letter could not be read
        Address,         // the From or To address cannot be used: empty, or holding a control character
        Other,
    };

    SendError(Kind kind, const std::string& sentence) : EngineError(sentence), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace quillory::mail
