/*
 * Converts between time points and local "YYYY-MM-DD" dates, in both directions using the
 * machine's time zone.
 */
#include "utils/log_dates.h"

#include <cctype>
#include <ctime>

namespace orvanta {

std::string format_local_date(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::optional<std::chrono::system_clock::time_point> parse_log_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Checked before std::stoi, which would also accept a sign or leading blanks, as in "+1".
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    }
    std::tm local{};
    local.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    local.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    local.tm_mday = std::stoi(text.substr(8, 2));
    // Lets mktime work out whether daylight saving applies, so the result is 00:00 by the local
    // clock.
    local.tm_isdst = -1;
    // Kept aside because mktime overwrites the fields with their normalised values.
    const int year = local.tm_year, month = local.tm_mon, day = local.tm_mday;
    const std::time_t t = std::mktime(&local);
    // mktime normalises 2026-02-30 into March; such a text is not a date.
    if (t == static_cast<std::time_t>(-1) || local.tm_year != year || local.tm_mon != month ||
        local.tm_mday != day) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(t);
}

}  // namespace orvanta
