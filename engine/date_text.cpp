/*
 * Formats a broken-down time as English text; DateTextNow takes the local time through localtime_r
 * and formats it the same way.
 */
#include "engine/date_text.h"

#include <cstdio>

namespace quillory {

std::string DateText(const std::tm& t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Keeps out-of-range weekdays and months inside the tables: a tm_mon of -1 gives 11, Dec; 13
    // gives 1, Feb.
    auto wrap = [](int value, int count) { return ((value % count) + count) % count; };
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kDays[wrap(t.tm_wday, 7)],
                  kMonths[wrap(t.tm_mon, 12)], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_year + 1900);
    return text;
}

std::string DateTextNow() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return DateText(local);
}

} // namespace quillory
