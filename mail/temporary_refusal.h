// A server that answers 4xx ("try again later": greylisting, too many messages just
// now, a mailbox over quota for the moment) has not refused for good. Such a refusal is
// tried again a few times after a pause before it counts as a failure.
#pragma once

#include <chrono>
#include <functional>

#include "mail/send_error.h"

namespace quillory::mail {

struct RetryRule {
    int retries = 3;                         // attempts after the first
    std::chrono::milliseconds pause {60000};  // before each of them
};

// A refusal with a reply code from 400 to 499.
bool IsTemporaryRefusal(const SendError& error);

// Runs `attempt`; when it throws a temporary refusal, waits with `wait(pause)` and runs
// it again, up to `rule.retries` times. `wait` returns false when the wait was
// cancelled: the refusal then stands. Any other error, and the last refusal, reach the
// caller. Returns the number of attempts made when one succeeded.
int SendWithRetries(const std::function<void()>& attempt, const RetryRule& rule,
                    const std::function<bool(std::chrono::milliseconds)>& wait);

} // namespace quillory::mail
