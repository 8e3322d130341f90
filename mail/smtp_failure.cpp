/*
 * Turns a TransferFailure into a SendError a person can read. The kind is chosen first by the
 * libcurl code, then, for the remaining codes, by whether the last reply was a 4xx or 5xx refusal.
 * Refusal names what was refused from the last command, and TimedOut names the limit that ran out
 * from the transfer step.
 */
#include "mail/smtp_failure.h"

#include <algorithm>

namespace quillory::mail {

namespace {

using Kind = SendError::Kind;

// A reply is a refusal when it starts with 4 or 5 followed by two digits, such as "550 5.1.1". A
// reply such as "250", or an empty one, is not.
bool IsRefusal(const std::string& reply) {
    return reply.size() >= 3 && (reply[0] == '4' || reply[0] == '5') && reply[1] >= '0' && reply[1] <= '9' &&
           reply[2] >= '0' && reply[2] <= '9';
}

std::string WithReply(std::string sentence, const std::string& reply) {
    // Without a reply the sentence only gets its full stop; with one, the reply follows a colon
    // and ends the sentence.
    return reply.empty() ? sentence + "." : sentence + ": " + reply;
}

std::string WithDetail(std::string sentence, const std::string& detail) {
    return detail.empty() ? sentence : sentence + " (" + detail + ")";
}

SendError Refusal(const TransferFailure& f) {
    const std::string& reply = f.lastReply;
    // The reply goes into the error twice: once inside the sentence and once on its own.
    auto refused = [&](const std::string& what) { return SendError(Kind::Refused, WithReply(what, reply), reply); };
    if (f.lastCommand == "MAIL") return refused("The server refused the sender \"" + f.from + "\"");
    if (f.lastCommand == "RCPT") return refused("The server refused the recipient \"" + f.to + "\"");
    if (f.lastCommand == "DATA") return refused("The server refused the message");
    // No command sent yet means the refusal came with the greeting.
    if (f.lastCommand.empty()) return refused("The server refused the connection");
    return refused("The server refused the " + f.lastCommand + " command");
}

std::string Seconds(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

SendError TimedOut(const TransferFailure& f) {
    std::string server = "the mail server \"" + f.host + "\"";
    const TimeLimits& limits = f.limits;
    switch (f.step) {
    case TransferStep::Connecting:
        // The smaller of the connect and reply limits is named: with 60 and 300 the sentence says
        // "60 seconds".
        return {Kind::TimedOut, "No connection to " + server + " could be made within " +
                                    Seconds(std::min(limits.connect, limits.reply)) + "."};
    case TransferStep::Commands:
        return {Kind::TimedOut, "The mail server \"" + f.host + "\" did not answer the " +
                                    (f.lastCommand.empty() ? std::string("last") : f.lastCommand) +
                                    " command within " + Seconds(limits.reply) + "."};
    case TransferStep::Confirming:
        // The reply limit is named only when it is the shorter of the two. Otherwise the case
        // falls through to the message limit: with reply 300 and message 180 the sentence says 180
        // seconds.
        if (limits.reply < limits.message)
            return {Kind::TimedOut, "The mail server \"" + f.host + "\" did not confirm the message within " +
                                        Seconds(limits.reply) + "."};
        [[fallthrough]];
    case TransferStep::Message:
        break;
    }
    return {Kind::TimedOut,
            "Sending the message to " + server + " made no progress for " + Seconds(limits.message) + "."};
}

} // namespace

SendError DescribeFailure(const TransferFailure& f) {
    std::string server = "the mail server \"" + f.host + "\"";
    switch (f.code) {
    case CURLE_ABORTED_BY_CALLBACK:
        return {Kind::Cancelled, "Sending was cancelled."};
    case CURLE_OPERATION_TIMEDOUT:
        return TimedOut(f);
    case CURLE_COULDNT_RESOLVE_HOST:
        return {Kind::Connection, "The mail server \"" + f.host + "\" could not be found."};
    case CURLE_COULDNT_CONNECT:
        return {Kind::Connection, "Could not connect to " + server + " on port " + std::to_string(f.port) + "."};
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return {Kind::Authentication, WithReply("The server did not accept the user name or password", f.lastReply)};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return {Kind::Tls, WithDetail("The server's certificate could not be verified; the server may not be who it "
                                      "claims to be.",
                                      f.curlDetail)};
    case CURLE_USE_SSL_FAILED:
        if (f.passwordNeedsTls)
            return {Kind::InsecureLogin, "The password was not sent because the connection to " + server +
                                             " could not be encrypted."};
        return {Kind::Tls, "The connection to " + server + " could not be encrypted."};
    case CURLE_SSL_CONNECT_ERROR:
        return {Kind::Tls, WithDetail("A secure connection to " + server + " could not be set up.", f.curlDetail)};
    default:
        break;
    }
    // Codes handled above win over the reply. Only the remaining codes are checked for a refusal
    // before being read as a lost connection.
    if (IsRefusal(f.lastReply)) return Refusal(f);
    switch (f.code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_PARTIAL_FILE:
        return {Kind::Connection, "The connection to " + server + " was lost."};
    default:
        // Any other code is described with libcurl's own text, plus its error buffer when that is
        // not empty.
        return {Kind::Other, WithDetail(std::string("Sending failed: ") + curl_easy_strerror(f.code) + ".",
                                        f.curlDetail)};
    }
}

} // namespace quillory::mail
