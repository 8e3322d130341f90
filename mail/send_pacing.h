// "At most N messages a minute", as many mail providers require of a list: the
// messages go out evenly spaced, 60/N seconds apart at the closest.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace quillory::mail {

class SendPacing {
public:
    using Clock = std::chrono::steady_clock;

    // The limit as typed: empty or blank means no limit; otherwise a whole number of
    // 1 or more. nullopt for anything else (the caller says what is wrong).
    static std::optional<int> ParseLimit(std::string_view text);

    // 0: no limit.
    explicit SendPacing(int messagesPerMinute = 0);

    // How long to wait at `now` before the next message may start; zero when it may
    // start at once.
    Clock::duration WaitBefore(Clock::time_point now) const;
    // A message (or another attempt at one) started at `at`.
    void Started(Clock::time_point at) { last_ = at; }
    bool Limited() const { return gap_ > Clock::duration::zero(); }

private:
    Clock::duration gap_ {};
    std::optional<Clock::time_point> last_;
};

} // namespace quillory::mail
