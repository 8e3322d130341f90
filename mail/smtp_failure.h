// Turns a failed libcurl SMTP transfer into a SendError a person can read.
#pragma once

#include <curl/curl.h>

#include <string>

#include "mail/send_error.h"
#include "mail/smtp_transport.h"

namespace quillory::mail {

// How far a transfer had got, which tells the time limit that ran out.
enum class TransferStep {
    Connecting,  // before the server was ready for the sender: the connect limit
    Commands,    // MAIL, RCPT, DATA: the reply limit
    Message,     // uploading the message and waiting for its final reply
    Confirming,  // the message is out, the final reply is awaited
};

struct TransferFailure {
    CURLcode code = CURLE_OK;
    std::string host;
    int port = 25;
    std::string from;
    std::string to;
    bool passwordNeedsTls = false;  // TLS was required because a password was to be sent
    std::string lastCommand;        // verb of the last command sent, such as "RCPT"; empty before any
    std::string lastReply;          // the server's reply to it, lines joined by spaces; may be empty
    std::string curlDetail;         // libcurl's error buffer
    TransferStep step = TransferStep::Connecting;
    TimeLimits limits {};
};

SendError DescribeFailure(const TransferFailure& failure);

} // namespace quillory::mail
