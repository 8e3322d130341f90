/*
 * Copies a sent message into an IMAP folder through libcurl, keeping one easy handle across calls.
 * Append plans the URL and encryption, lets FindFolder settle the folder on first use, then runs
 * APPEND through Perform. Perform sets the handle up for one Exchange, runs it, clears the
 * pointers into that Exchange, and turns any libcurl failure into a SendError. A failed transfer
 * drops the connection, so the next Perform opens a fresh one. Append tries once more after a
 * connection lost before any message byte went, or after creating a missing fallback folder.
 */
#include "mail/imap_append.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <mutex>

#include "mail/connection_cutter.h"
#include "mail/send_error.h"
#include "mail/sent_folder.h"

namespace quillory::mail {

namespace {

// PlanImapConnection gives implicit TLS on this port and uses it when the Port box is empty or
// blank.
constexpr int kImplicitTlsPort = 993;
// Used when neither the account nor LIST names a folder; only this one may be created.
constexpr const char* kFallbackFolder = "Sent";

// call_once runs it once per process, before the first curl_easy_init in Connection.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A folder name in the path of an imap:// URL: libcurl decodes it again and quotes it
// for the command. "/" stays, as the hierarchy delimiter most servers use.
std::string UrlPath(const std::string& folder) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : folder) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // Each other byte, each byte of a UTF-8 character included, becomes %XX in upper-case
            // hex: a space gives %20, "é" (C3 A9) gives %C3%A9.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Seconds(1) gives "1 second", Seconds(30) "30 seconds".
std::string Seconds(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

std::string WithReply(const std::string& sentence, const std::string& reply) {
    // WithReply("X refused", "NO no such folder") gives "X refused: NO no such folder"; without a
    // reply, "X refused.".
    return reply.empty() ? sentence + "." : sentence + ": " + reply;
}

} // namespace

ConnectionPlan PlanImapConnection(const ImapAccount& account) {
    // The same checks of name and port as for the SMTP server.
    const std::string port = account.port.find_first_not_of(" \t") == std::string::npos
                                 ? std::to_string(kImplicitTlsPort)
                                 : account.port;
    // Reuses the SMTP planning for name and port; its url and encryption are overwritten below.
    ConnectionPlan plan = PlanConnection({account.host, port, account.user, "", "", {}});
    std::string urlHost = plan.host;
    // An IPv6 literal needs brackets in a URL: "::1" becomes "[::1]"; a name already bracketed
    // stays.
    if (urlHost.find(':') != std::string::npos && urlHost.front() != '[') urlHost = "[" + urlHost + "]";
    const bool implicit = plan.port == kImplicitTlsPort;
    plan.url = std::string(implicit ? "imaps://" : "imap://") + urlHost + ":" + std::to_string(plan.port);
    plan.encryption = implicit                     ? Encryption::Implicit
                      : IsLoopbackHost(plan.host) ? Encryption::StartTlsIfOffered
                                                  : Encryption::Required;
    return plan;
}

// A libcurl handle with the cutter that closes its sockets; the cutter outlives it.
struct ImapSession::Connection {
    // Shared so that a cancel callback still holding the cutter after this Connection is gone
    // reaches live memory.
    Connection() : cutter(std::make_shared<ConnectionCutter>()) {
        InitialiseCurlOnce();
        easy = curl_easy_init();
        // Thrown from the constructor, so no half-made Connection is ever stored in connection_.
        if (!easy) throw SendError(SendError::Kind::Other, "Copying failed: libcurl could not be started.");
        ConnectionCutter::Attach(easy, cutter);
    }
    // Members are destroyed after this body, so the cutter is still alive while cleanup closes
    // sockets through its Close.
    ~Connection() { curl_easy_cleanup(easy); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    std::shared_ptr<ConnectionCutter> cutter;
    CURL* easy = nullptr;
    int used = 0;  // transfers performed on it
};

// One command: LIST or CREATE (`command`), or APPEND of `upload` to `folder`.
struct ImapSession::Exchange {
    std::string command;
    std::string folder;
    // Non-null only for APPEND; points at the caller's message, which must outlive Perform.
    const std::string* upload = nullptr;

    CURLcode code = CURLE_OK;
    std::string untagged;  // the untagged lines of a command's reply
    std::string reply;     // the server's latest tagged reply, without its tag
    // Bytes of upload already handed to libcurl by Read.
    size_t read = 0;
    // Body bytes libcurl sent, counted by Trace; zero lets Append retry a lost connection.
    size_t dataOut = 0;
    // Set when the connection served an earlier transfer.
    bool reused = false;
    bool loggingOut = false;
    TransferObserver* observer = nullptr;
    // The observer's exception is caught in Progress so it does not cross libcurl's C frames, and
    // Perform rethrows it afterwards.
    std::exception_ptr exception;
    // libcurl writes its own message here on failure; Perform adds it in brackets to some errors.
    char detail[CURL_ERROR_SIZE] = "";

    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto& exchange = *static_cast<Exchange*>(self);
        // Never reads past the end: with a 10-byte upload and 4 read, a large buffer gets 6 bytes,
        // the next call 0, which ends the upload.
        const size_t n = std::min(size * count, exchange.upload->size() - exchange.read);
        std::memcpy(buffer, exchange.upload->data() + exchange.read, n);
        exchange.read += n;
        return n;
    }
    static size_t Write(char* data, size_t size, size_t count, void* self) {
        // The untagged lines, such as those of LIST, arrive as body data; FindFolder hands them to
        // SentFolderOf.
        static_cast<Exchange*>(self)->untagged.append(data, size * count);
        return size * count;
    }
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& exchange = *static_cast<Exchange*>(self);
        try {
            // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which Perform
            // reports as Cancelled.
            return exchange.observer->CancelRequested() ? 1 : 0;
        } catch (...) {
            // Only the first exception is kept; returning 1 ends the transfer.
            if (!exchange.exception) exchange.exception = std::current_exception();
            return 1;
        }
    }
    // Keeps the server's tagged replies. Only incoming lines: the outgoing ones carry the
    // password.
    static int Trace(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto& exchange = *static_cast<Exchange*>(self);
        if (type == CURLINFO_DATA_OUT) exchange.dataOut += size;
        // libcurl says LOGOUT after a failure too; the failure is what the caller needs.
        if (type == CURLINFO_HEADER_OUT && std::string_view(data, size).find(" LOGOUT") != std::string_view::npos)
            exchange.loggingOut = true;
        if (type != CURLINFO_HEADER_IN || exchange.loggingOut) return 0;
        std::string_view line(data, size);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        // Untagged (*) and continuation (+) lines are not a command's result.
        if (line.empty() || line.front() == '*' || line.front() == '+') return 0;
        const size_t space = line.find(' ');
        // Drops the tag: "A003 NO [TRYCREATE] No such mailbox" keeps "NO [TRYCREATE] No such
        // mailbox"; a line without a space is kept whole.
        exchange.reply = space == std::string_view::npos ? std::string(line) : std::string(line.substr(space + 1));
        return 0;
    }
};

ImapSession::ImapSession(ImapAccount account) : account_(std::move(account)) {}

ImapSession::~ImapSession() = default;

void ImapSession::Perform(Exchange& exchange, TransferObserver& observer) {
    // A cut connection refuses new sockets, so it is dropped and a fresh Connection with a fresh
    // cutter is made.
    if (connection_ && connection_->cutter->WasCut()) connection_.reset();
    if (!connection_) connection_ = std::make_unique<Connection>();
    CURL* curl = connection_->easy;
    exchange.observer = &observer;
    // used counts up from 0, so the first transfer on a connection is not reused.
    exchange.reused = connection_->used++ > 0;
    // APPEND names the folder in the URL path; LIST and CREATE use the bare server URL with the
    // command in CUSTOMREQUEST.
    const std::string url =
        plan_.url + "/" + (exchange.upload ? UrlPath(exchange.folder) : std::string());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy from the environment
    // Keeps libcurl from using signals for its time-outs, as needed off the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // TRY only for a loopback server on a port other than 993; otherwise libcurl fails with
    // CURLE_USE_SSL_FAILED rather than log in unencrypted.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     plan_.encryption == Encryption::StartTlsIfOffered ? CURLUSESSL_TRY : CURLUSESSL_ALL);
    if (!account_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, account_.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_USERNAME, account_.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, account_.password.c_str());
    // Clamps each limit to 1..INT_MAX/1000 seconds: 0 or a negative limit gives 1 second, and
    // times 1000 cannot overflow.
    auto seconds = [](int limit) { return static_cast<long>(std::clamp(limit, 1, INT_MAX / 1000)); };
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, seconds(account_.limits.connect) * 1000);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds(account_.limits.reply));
    // A transfer that moves under one byte a second for the message limit is stopped as a
    // time-out.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds(account_.limits.message));
    if (exchange.upload) {
        // libcurl's APPEND flags the message \Seen: the person wrote it.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
        // With a folder URL and UPLOAD on, libcurl sends APPEND; a CUSTOMREQUEST left from LIST or
        // CREATE would replace it, hence cleared above.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        // The size lets libcurl announce the literal's length before any byte is read.
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(exchange.upload->size()));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Exchange::Read);
        curl_easy_setopt(curl, CURLOPT_READDATA, &exchange);
    } else {
        // Switched off again after an APPEND on the same handle, else the command would upload.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, exchange.command.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Exchange::Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    // Progress is where the observer's cancel is checked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Exchange::Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds Trace; nothing is printed
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &Exchange::Trace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, exchange.detail);

    // running keeps a late cancel from cutting the connection a later transfer is using; the
    // lambda holds its own references, so it may outlive this call.
    auto running = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<ConnectionCutter> cutter = connection_->cutter;
    observer.CancelAvailable([cutter, running] {
        if (*running) cutter->Cut();
    });
    exchange.code = curl_easy_perform(curl);
    *running = false;
    // The handle outlives this call with its connection: nothing may point into the
    // exchange any more.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    // With VERBOSE and progress off, Trace and Progress are no longer called, so their data
    // pointers may stay stale.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    // An observer's exception outranks the libcurl code.
    if (exchange.exception) std::rethrow_exception(exchange.exception);
    // A cut shows up as a send or receive error on the shut socket; it is reported as a cancel
    // instead.
    if (connection_->cutter->WasCut()) exchange.code = CURLE_ABORTED_BY_CALLBACK;
    if (exchange.code == CURLE_OK) return;
    // Whatever state the failure left the conversation in, the next command starts on
    // a fresh connection.
    connection_.reset();

    using Kind = SendError::Kind;
    const std::string server = "the IMAP server \"" + plan_.host + "\"";
    const std::string& reply = exchange.reply;
    // Added only to the TLS errors and the default case.
    const std::string detail = exchange.detail[0] ? std::string(" (") + exchange.detail + ")" : std::string();
    switch (exchange.code) {
    case CURLE_ABORTED_BY_CALLBACK:
        throw SendError(Kind::Cancelled, "Copying was cancelled.");
    case CURLE_OPERATION_TIMEDOUT:
        // The code does not tell which limit ran out, so the sentence names the smaller of connect
        // and reply.
        throw SendError(Kind::TimedOut, "The IMAP server \"" + plan_.host + "\" did not answer within " +
                                            Seconds(std::min(account_.limits.connect, account_.limits.reply)) + ".");
    case CURLE_COULDNT_RESOLVE_HOST:
        throw SendError(Kind::Connection, "The IMAP server \"" + plan_.host + "\" could not be found.");
    case CURLE_COULDNT_CONNECT:
        throw SendError(Kind::Connection,
                        "Could not connect to " + server + " on port " + std::to_string(plan_.port) + ".");
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        throw SendError(Kind::Authentication,
                        WithReply("The IMAP server \"" + plan_.host + "\" did not accept the user name or password",
                                  reply));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        throw SendError(Kind::Tls, "The certificate of " + server +
                                       " could not be verified; the server may not be who it claims to be" +
                                       detail + ".");
    // libcurl gives this when encryption is required but cannot be set up, before the login is
    // sent.
    case CURLE_USE_SSL_FAILED:
        throw SendError(Kind::InsecureLogin,
                        "The password was not sent because the connection to " + server + " could not be encrypted.");
    case CURLE_SSL_CONNECT_ERROR:
        throw SendError(Kind::Tls, "A secure connection to " + server + " could not be set up" + detail + ".");
    case CURLE_UPLOAD_FAILED: {
        // The folder as the person typed it when there is one, else the name FindFolder found.
        const std::string folder = account_.folder.empty() ? exchange.folder : account_.folder;
        throw SendError(Kind::Refused,
                        WithReply("The IMAP server \"" + plan_.host + "\" refused the copy for the folder \"" +
                                      folder + "\"",
                                  reply),
                        reply);
    }
    // A refused LIST or CREATE arrives here; FindFolder relies on this Refused kind to fall back
    // to the plain LIST.
    case CURLE_QUOTE_ERROR:
        throw SendError(Kind::Refused,
                        WithReply("The IMAP server \"" + plan_.host + "\" refused the command " + exchange.command,
                                  reply),
                        reply);
    // All of these count as a lost connection, the one kind Append may retry on a reused
    // connection.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
        throw SendError(Kind::Connection, "The connection to " + server + " was lost.");
    default:
        throw SendError(Kind::Other,
                        std::string("Copying failed: ") + curl_easy_strerror(exchange.code) + detail + ".");
    }
}

void ImapSession::FindFolder(TransferObserver& observer) {
    if (!account_.folder.empty()) {
        // A typed folder is used without asking the server, so mayCreate_ stays false.
        folder_ = ImapFolderName(account_.folder);
        return;
    }
    Exchange special;
    special.command = "LIST \"\" \"*\" RETURN (SPECIAL-USE)";
    std::string listed;
    try {
        Perform(special, observer);
        listed = special.untagged;
    } catch (const SendError& error) {
        // A server without the extension answers BAD: its plain LIST may still say \Sent.
        if (error.kind() != SendError::Kind::Refused) throw;
        Exchange plain;
        plain.command = "LIST \"\" \"*\"";
        Perform(plain, observer);
        listed = plain.untagged;
    }
    if (std::optional<std::string> found = SentFolderOf(listed)) {
        folder_ = *found;
    } else {
        // Only here may Append later create the folder, and only after a TRYCREATE reply.
        folder_ = kFallbackFolder;
        mayCreate_ = true;
    }
}

void ImapSession::Append(const std::string& message, TransferObserver& observer) {
    // Without a login there is no mailbox to put the copy in.
    if (account_.user.empty())
        throw SendError(SendError::Kind::Authentication,
                        "A copy in the Sent folder needs the user name and password of your mailbox: fill in "
                        "Username and Password on the Email page.");
    // Planned on every call; a bad port or host throws before anything is sent.
    plan_ = PlanImapConnection(account_);
    // The folder is looked up once per session; later copies reuse folder_.
    if (folder_.empty()) FindFolder(observer);
    Exchange exchange;
    exchange.folder = folder_;
    exchange.upload = &message;
    bool folderMissing = false;
    try {
        Perform(exchange, observer);
        return;
    } catch (const SendError& error) {
        // Tried once more: on a fresh connection when the kept one had broken before
        // any of the message went, in the "Sent" we made when the server had none.
        const bool lostBeforeMessage =
            error.kind() == SendError::Kind::Connection && exchange.reused && exchange.dataOut == 0;
        // Only the fallback "Sent" is ever created, never a folder the person or the server named.
        folderMissing = error.kind() == SendError::Kind::Refused && mayCreate_ &&
                        exchange.reply.find("[TRYCREATE]") != std::string::npos;
        // Perform has already dropped the connection, so the retry opens a new one.
        if (!lostBeforeMessage && !folderMissing) throw;
    }
    if (folderMissing) {
        Exchange create;
        create.command = std::string("CREATE ") + kFallbackFolder;
        // A failed CREATE throws and the APPEND is not tried again.
        Perform(create, observer);
        // Cleared so no later Append creates it again.
        mayCreate_ = false;
    }
    Exchange again;
    again.folder = folder_;
    again.upload = &message;
    // The last try: its failure propagates.
    Perform(again, observer);
}

} // namespace quillory::mail
