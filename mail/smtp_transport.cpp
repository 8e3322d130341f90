#include "mail/smtp_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "engine/text_util.h"
#include "mail/mail_address.h"
#include "mail/connection_cutter.h"
#include "mail/send_error.h"
#include "mail/smtp_connection_plan.h"
#include "mail/smtp_failure.h"

namespace quillory::mail {

namespace {

void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool IsCommandVerb(std::string_view verb) {
    for (std::string_view known : {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "NOOP"})
        if (verb == known) return true;
    return false;
}

// Everything the callbacks of one transfer share.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether lines of an EHLO reply name the SMTPUTF8 extension: "250-SMTPUTF8".
bool NamesSmtpUtf8(std::string_view lines) {
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.size() == 12 && line.substr(0, 3) == "250" && LowerAscii(line.substr(4)) == "smtputf8") return true;
    }
    return false;
}

class Transfer {
public:
    // `offersUtf8` holds what the server's EHLO reply said of SMTPUTF8 on this connection;
    // it outlives the transfer with the connection. `asciiOnly` is the address (if any)
    // that needs SMTPUTF8: not ASCII before its @.
    Transfer(const std::string& message, TransferObserver& observer, std::optional<bool>& offersUtf8,
             std::string asciiOnly)
        : message_(message), observer_(observer), offersUtf8_(offersUtf8), needsUtf8_(std::move(asciiOnly)) {}

    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        size_t n = std::min(size * count, transfer.message_.size() - transfer.readOffset_);
        transfer.step_ = n > 0 ? TransferStep::Message : TransferStep::Confirming;
        std::memcpy(buffer, transfer.message_.data() + transfer.readOffset_, n);
        transfer.readOffset_ += n;
        return n;
    }

    // Called by libcurl while connecting, while waiting for replies (about once a
    // second when nothing happens) and while uploading. Non-zero ends the transfer.
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
        auto& transfer = *static_cast<Transfer*>(self);
        return transfer.Guarded([&] {
            if (transfer.observer_.CancelRequested()) return false;
            transfer.ReportSent(static_cast<size_t>(uploaded));
            return true;
        }) ? 0 : 1;
    }

    // Called once the connection is ready for MAIL FROM. An address that needs SMTPUTF8
    // goes no further to a server that does not offer it.
    static int Ready(void* self, char*, char*, int, int) {
        auto& transfer = *static_cast<Transfer*>(self);
        transfer.step_ = TransferStep::Commands;
        if (!transfer.needsUtf8_.empty() && transfer.offersUtf8_ == false) {
            transfer.stoppedForUtf8_ = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return transfer.Guarded([&] {
            transfer.observer_.Connected();
            return !transfer.observer_.CancelRequested();
        }) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    // Keeps the verb of each command and the server's reply to it. Only a known verb:
    // the lines after AUTH carry the user name and password.
    static int Trace(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto& transfer = *static_cast<Transfer*>(self);
        std::string_view text(data, size);
        if (transfer.quitting_) return 0;
        if (type == CURLINFO_HEADER_OUT) {
            std::string_view verb = text.substr(0, text.find_first_of(" :\r\n"));
            // libcurl says QUIT after a failure too; the failure is what the caller needs.
            transfer.quitting_ = verb == "QUIT";
            if (transfer.quitting_) return 0;
            if (IsCommandVerb(verb)) transfer.lastCommand_ = std::string(verb);
            if (verb == "RCPT") {  // "RCPT TO:<address>": the recipient a refusal is about
                const size_t open = text.find('<'), close = text.rfind('>');
                if (open != std::string_view::npos && close != std::string_view::npos && close > open)
                    transfer.lastRecipient_ = std::string(text.substr(open + 1, close - open - 1));
            }
            if (verb == "EHLO" || verb == "HELO") transfer.offersUtf8_ = false;
            transfer.lastReply_.clear();
            transfer.replyComplete_ = false;
        } else if (type == CURLINFO_HEADER_IN) {
            transfer.AddReplyLines(text);
            if (transfer.lastCommand_ == "EHLO" && NamesSmtpUtf8(text)) transfer.offersUtf8_ = true;
        } else if (type == CURLINFO_DATA_OUT) {
            transfer.dataOut_ += size;
        }
        return 0;
    }

    // Every byte of the message has been written to the server (dot-stuffing only adds
    // bytes); libcurl adds the final dot itself and then awaits the answer.
    bool MessageOut() const { return !message_.empty() && dataOut_ >= message_.size(); }

    void ReportSent(size_t bytes) {
        bytes = std::min(bytes, message_.size());
        if (bytes <= reported_) return;
        reported_ = bytes;
        observer_.Sent(bytes);
    }

    // An exception must not cross libcurl: it is kept, the transfer stops, and the
    // exception is thrown again once libcurl has returned.
    template <class Body>
    bool Guarded(Body&& body) {
        try {
            return body();
        } catch (...) {
            if (!exception_) exception_ = std::current_exception();
            return false;
        }
    }

    void RethrowObserverException() const {
        if (exception_) std::rethrow_exception(exception_);
    }

    bool StoppedForUtf8() const { return stoppedForUtf8_; }
    const std::string& LastCommand() const { return lastCommand_; }
    const std::string& LastRecipient() const { return lastRecipient_; }
    const std::string& LastReply() const { return lastReply_; }
    TransferStep Step() const { return step_; }

private:
    void AddReplyLines(std::string_view text) {
        while (!text.empty()) {
            size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
            if (line.empty()) continue;
            if (replyComplete_) lastReply_.clear();  // a new reply, such as the greeting after connecting
            if (!lastReply_.empty()) lastReply_ += ' ';
            lastReply_ += line;
            replyComplete_ = line.size() < 4 || line[3] != '-';  // "250-" continues, "250 " ends
        }
    }

    const std::string& message_;
    TransferObserver& observer_;
    std::optional<bool>& offersUtf8_;
    std::string needsUtf8_;
    bool stoppedForUtf8_ = false;
    size_t readOffset_ = 0;
    size_t reported_ = 0;
    size_t dataOut_ = 0;
    std::string lastCommand_;
    std::string lastRecipient_;
    std::string lastReply_;
    bool replyComplete_ = false;
    bool quitting_ = false;
    TransferStep step_ = TransferStep::Connecting;
    std::exception_ptr exception_;
};

long CurlSslLevel(Encryption encryption) {
    switch (encryption) {
    case Encryption::Implicit: return CURLUSESSL_ALL;
    case Encryption::Required: return CURLUSESSL_ALL;
    case Encryption::StartTlsIfOffered: return CURLUSESSL_TRY;
    }
    return CURLUSESSL_ALL;
}

// Sends one message on `curl`, which keeps its connection afterwards when `keep` is
// set (a connection it already holds is used again); otherwise it closes it.
void Perform(CURL* curl, const std::shared_ptr<ConnectionCutter>& cutter, std::optional<bool>& offersUtf8,
             const SmtpServer& server, const std::string& from, const std::string& to, const std::string& message,
             TransferObserver& observer, bool keep, const std::vector<std::string>& alsoTo) {
    std::vector<const std::string*> addresses = {&from, &to};
    for (const std::string& copy : alsoTo) addresses.push_back(&copy);
    // libcurl writes the addresses into MAIL FROM and RCPT TO as they are: a line break
    // would end the command and let the rest of the address speak to the server.
    for (const std::string* address : addresses)
        if (HasControlCharacter(*address))
            throw SendError(SendError::Kind::Address, ControlCharacterSentence(*address, "address"));
    ConnectionPlan plan = PlanConnection(server);

    // A domain that is not ASCII goes as its ASCII form (libcurl converts it), but the part
    // before the @ can only go to a server that offers SMTPUTF8.
    std::string needsUtf8;
    for (const std::string* address : addresses)
        if (needsUtf8.empty() && !IsAscii(address->substr(0, address->rfind('@')))) needsUtf8 = *address;
    Transfer transfer(message, observer, offersUtf8, needsUtf8);
    std::unique_ptr<curl_slist, ListFree> recipients(curl_slist_append(nullptr, to.c_str()));
    for (const std::string& copy : alsoTo) {
        curl_slist* longer = curl_slist_append(recipients.get(), copy.c_str());
        if (!longer) throw SendError(SendError::Kind::Other, "Sending failed: out of memory.");
        recipients.release();
        recipients.reset(longer);
    }
    char curlDetail[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, plan.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy from the environment
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, keep ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, CurlSslLevel(plan.encryption));
    if (!server.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, server.caFile.c_str());
    if (!server.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
    }
    auto seconds = [](int limit) { return static_cast<long>(std::clamp(limit, 1, INT_MAX / 1000)); };
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, seconds(server.limits.connect) * 1000);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(server.limits.reply));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);  // bytes a second, while the message goes out
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds(server.limits.message));
    // Cancel cuts this transfer only: once the call has returned, a late Cancel must not
    // touch a connection kept for the next message.
    auto running = std::make_shared<std::atomic<bool>>(true);
    observer.CancelAvailable([cutter, running] {
        if (*running) cutter->Cut();
    });

    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    // libcurl dot-stuffs the upload and ends it with CR LF "." CR LF itself.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::Read);
    curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);

    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::Ready);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds Trace; nothing is printed
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Transfer::Trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlDetail);

    CURLcode code = curl_easy_perform(curl);
    *running = false;
    // The handle may outlive this call with its connection (which says QUIT when it is
    // closed): nothing may point into this call's frame any more.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    transfer.RethrowObserverException();
    if (code == CURLE_OK) {
        transfer.ReportSent(message.size());
        return;
    }
    if (transfer.StoppedForUtf8())
        throw SendError(SendError::Kind::Address,
                        "The address \"" + needsUtf8 + "\" has letters outside plain ASCII before the @, and the mail "
                        "server \"" + plan.host + "\" does not take such addresses (it does not offer SMTPUTF8), so "
                        "nothing was sent to it.");
    if (cutter->WasCut()) code = CURLE_ABORTED_BY_CALLBACK;
    // A refused copy is named, not the recipient.
    const std::string& refused =
        transfer.LastCommand() == "RCPT" && !transfer.LastRecipient().empty() ? transfer.LastRecipient() : to;
    SendError error = DescribeFailure({code, plan.host, plan.port, from, refused,
                                       plan.encryption == Encryption::Required, transfer.LastCommand(),
                                       transfer.LastReply(), curlDetail, transfer.Step(), server.limits});
    // The message went whole and the connection ended, or the answer was awaited in vain:
    // the server may have taken the letter. A refusal, or a failure to write the end of
    // the message, says it did not.
    const bool lostAfterMessage = error.kind() == SendError::Kind::Connection ||
                                  error.kind() == SendError::Kind::TimedOut ||
                                  error.kind() == SendError::Kind::Cancelled;
    if (transfer.MessageOut() && lostAfterMessage && code != CURLE_SEND_ERROR) error.SetUnconfirmed();
    throw error;
}

// A libcurl handle with the cutter that closes its sockets; the cutter outlives it.
struct CurlHandle {
    CurlHandle() : cutter(std::make_shared<ConnectionCutter>()) {
        InitialiseCurlOnce();
        easy.reset(curl_easy_init());
        if (!easy) throw SendError(SendError::Kind::Other, "Sending failed: libcurl could not be started.");
        ConnectionCutter::Attach(easy.get(), cutter);
    }
    std::shared_ptr<ConnectionCutter> cutter;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::optional<bool> offersUtf8;  // unknown until the server's EHLO reply
};

} // namespace

void TransmitMessage(const SmtpServer& server, const std::string& from, const std::string& to,
                     const std::string& message, TransferObserver& observer, const std::vector<std::string>& alsoTo) {
    CurlHandle handle;
    Perform(handle.easy.get(), handle.cutter, handle.offersUtf8, server, from, to, message, observer, false, alsoTo);
}

struct SmtpSession::Connection : CurlHandle {};

SmtpSession::SmtpSession(SmtpServer server) : server_(std::move(server)) {}

SmtpSession::~SmtpSession() = default;

void SmtpSession::Transmit(const std::string& from, const std::string& to, const std::string& message,
                           TransferObserver& observer, const std::vector<std::string>& alsoTo) {
    if (connection_ && connection_->cutter->WasCut()) connection_.reset();
    if (!connection_) connection_ = std::make_unique<Connection>();
    try {
        Perform(connection_->easy.get(), connection_->cutter, connection_->offersUtf8, server_, from, to, message,
                observer, true, alsoTo);
    } catch (...) {
        // Whatever state the failure left the conversation in, the next message starts
        // on a fresh connection.
        connection_.reset();
        throw;
    }
}

} // namespace quillory::mail
