/*
 * Treats 4xx SMTP refusals as temporary and reruns a failing send after a pause, until it succeeds
 * or a retry limit or a cancelled wait ends it.
 */
#include "mail/temporary_refusal.h"

namespace quillory::mail {

bool IsTemporaryRefusal(const SendError& error) {
    return error.kind() == SendError::Kind::Refused && error.replyCode() >= 400 && error.replyCode() <= 499;
}

int SendWithRetries(const std::function<void()>& attempt, const RetryRule& rule,
                    const std::function<bool(std::chrono::milliseconds)>& wait) {
    for (int made = 1;; ++made) {
        try {
            attempt();
            return made;
        } catch (const SendError& error) {
            // With 3 retries, made 4 is rethrown, so four attempts are made in all.
            if (!IsTemporaryRefusal(error) || made > rule.retries || !wait(rule.pause)) throw;
        }
    }
}

} // namespace quillory::mail
