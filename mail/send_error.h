// The one error type of sending: what went wrong, in a sentence meant for a person.
#pragma once

#include <cctype>
#include <string>
#include <utility>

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
        Attachment,      // a file to attach could not be read
        Address,         // the From or To address cannot be used: empty, or holding a control character
        Other,
    };

    SendError(Kind kind, const std::string& sentence, std::string reply = {})
        : EngineError(sentence), kind_(kind), reply_(std::move(reply)) {}
    Kind kind() const { return kind_; }
    // The server's refusal as it answered, lines joined by spaces, for kind Refused;
    // empty otherwise.
    const std::string& reply() const { return reply_; }
    // The three-digit code the reply begins with, such as 450 or 550; 0 without one.
    // The whole message reached the server, but its answer never came (the connection
    // was lost or cut, or the answer took too long): the letter may have arrived.
    bool unconfirmed() const { return unconfirmed_; }
    void SetUnconfirmed() { unconfirmed_ = true; }
    int replyCode() const {
        bool digits = reply_.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply_[0])) &&
                      std::isdigit(static_cast<unsigned char>(reply_[1])) &&
                      std::isdigit(static_cast<unsigned char>(reply_[2]));
        return digits ? std::stoi(reply_.substr(0, 3)) : 0;
    }

private:
    Kind kind_;
    std::string reply_;
    bool unconfirmed_ = false;
};

} // namespace quillory::mail
