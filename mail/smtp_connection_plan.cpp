/*
 * Turns the SmtpServer settings into a ConnectionPlan: a checked port and host, the smtp or smtps
 * URL, and the encryption to demand. PlanConnection throws SendError for a bad port or server name
 * before any URL is built. The same file reads the time limits from the settings file and
 * recognises loopback hosts.
 */
#include "mail/smtp_connection_plan.h"

#include <arpa/inet.h>

#include <charconv>
#include <utility>

#include "engine/text_util.h"
#include "mail/send_error.h"

namespace quillory::mail {

namespace {

constexpr int kDefaultPort = 25;
constexpr int kImplicitTlsPort = 465;

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

int ParsePort(std::string_view text) {
    std::string_view digits = Trimmed(text);
    if (digits.empty()) return kDefaultPort;
    int port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // A leading sign is refused by the first-character check, and end must reach the last
    // character, so both "-5" and "25x" fail.
    bool onlyDigits = digits.front() >= '0' && digits.front() <= '9';
    if (!onlyDigits || error != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
        throw SendError(SendError::Kind::InvalidPort,
                        "The port \"" + std::string(text) + "\" is not valid: enter a number from 1 to 65535.");
    return port;
}

// Letters, digits, "-", "." and "_" of a name, non-ASCII bytes of an international
// name, ":" and brackets of an IPv6 address. Anything else could change the URL.
bool IsServerName(std::string_view host) {
    for (char c : host) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  static_cast<unsigned char>(c) >= 0x80 || std::string_view("-._:[]").find(c) != std::string_view::npos;
        if (!ok) return false;
    }
    return !host.empty();
}

std::string_view WithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

} // namespace

bool IsLoopbackHost(std::string_view host) {
    std::string name(WithoutBrackets(Trimmed(host)));
    if (EqualsIgnoringCase(name, "localhost") || EqualsIgnoringCase(name, "localhost.")) return true;
    in_addr v4 {};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

TimeLimits ReadTimeLimits(const ProfileDocument& settings) {
    TimeLimits limits;
    for (auto [key, seconds] : {std::pair {"Connect", &limits.connect}, std::pair {"Reply", &limits.reply},
                                std::pair {"Message", &limits.message}}) {
        int value = settings.ReadInteger("SMTP time limits", key, 0);
        // A value of 0 or less, including the fallback 0 for a missing key, keeps the TimeLimits
        // default.
        if (value >= 1) *seconds = value;
    }
    return limits;
}

ConnectionPlan PlanConnection(const SmtpServer& server) {
    ConnectionPlan plan;
    plan.port = ParsePort(server.port);
    std::string_view host = Trimmed(server.host);
    if (host.empty()) throw SendError(SendError::Kind::Connection, "No mail server is set.");
    if (!IsServerName(host))
        throw SendError(SendError::Kind::Connection, "The mail server name \"" + std::string(host) + "\" is not valid.");

    plan.host = std::string(host);
    std::string urlHost(host);
    if (urlHost.find(':') != std::string::npos && urlHost.front() != '[') urlHost = "[" + urlHost + "]";
    bool implicit = plan.port == kImplicitTlsPort;
    plan.url = std::string(implicit ? "smtps://" : "smtp://") + urlHost + ":" + std::to_string(plan.port);
    // Only port 465 picks smtps. Otherwise a login to a non-loopback host requires STARTTLS, and
    // any other case takes STARTTLS only when offered.
    if (implicit)
        plan.encryption = Encryption::Implicit;
    else if (!server.user.empty() && !IsLoopbackHost(host))
        plan.encryption = Encryption::Required;
    else
        plan.encryption = Encryption::StartTlsIfOffered;
    return plan;
}

} // namespace quillory::mail
