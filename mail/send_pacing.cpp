/*
 * Spaces messages for a per-minute limit: the constructor turns the limit into a gap, Started
 * notes each start, and WaitBefore measures the gap from that start.
 */
#include "mail/send_pacing.h"

#include <charconv>

namespace quillory::mail {

std::optional<int> SendPacing::ParseLimit(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return 0;
    int limit = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // Trailing text, zero, negatives and values past int's range give nullopt.
    if (error != std::errc() || end != text.data() + text.size() || limit < 1) return std::nullopt;
    return limit;
}

SendPacing::SendPacing(int messagesPerMinute) {
    if (messagesPerMinute > 0) {
        // Rounded up: N gaps are never less than a minute.
        auto minute = std::chrono::duration_cast<Clock::duration>(std::chrono::minutes(1));
        // With nanosecond ticks and 7 a minute, (60e9 + 6) / 7 = 8571428572, so seven gaps make
        // just over a minute.
        gap_ = (minute + Clock::duration(messagesPerMinute - 1)) / messagesPerMinute;
    }
}

SendPacing::Clock::duration SendPacing::WaitBefore(Clock::time_point now) const {
    if (!Limited() || !last_) return Clock::duration::zero();
    Clock::time_point allowed = *last_ + gap_;
    return allowed > now ? allowed - now : Clock::duration::zero();
}

} // namespace quillory::mail
