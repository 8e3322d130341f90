// What the mail core does per address of a list, without any window: make the message
// (its To differs) and send it on a connection of its own.
#pragma once

#include <ctime>
#include <string>

#include "mail/letter_message.h"
#include "mail/message_writer.h"
#include "mail/smtp_transport.h"
#include "postfix_tools.h"

namespace quillory::bench {

struct CoreSendResult {
    double seconds = 0;
    double composeSeconds = 0;
    std::string firstMessage;
};

// Sends the letter file to reader0@example.org ... reader<count-1>@example.org;
// pictures it names by relative path are looked for in `templateFolder`.
// With `oneConnection` all messages go on one connection (SmtpSession).
inline CoreSendResult SendWithMailCore(const std::string& letterFile, const std::string& templateFolder,
                                       const std::string& from, int port, int count, bool oneConnection = false) {
    mail::SmtpServer server {"127.0.0.1", std::to_string(port), "", "", ""};
    mail::SmtpSession session(server);
    mail::TransferObserver observer;
    CoreSendResult result;
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto composeStart = Clock::now();
        std::string to = "reader" + std::to_string(i) + "@example.org";
        mail::LetterMessageRequest request {to, from, "A letter from Margaret", letterFile, "utf-8", {}, {}};
        request.pictures.templateFolder = templateFolder;
        std::string message = mail::WriteMessage(mail::ComposeLetterMessage(request), std::time(nullptr));
        result.composeSeconds += SecondsSince(composeStart);
        if (i == 0) result.firstMessage = message;
        if (oneConnection)
            session.Transmit(from, to, message, observer);
        else
            mail::TransmitMessage(server, from, to, message, observer);
    }
    result.seconds = SecondsSince(start);
    return result;
}

} // namespace quillory::bench
