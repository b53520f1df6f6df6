#pragma once
// Local dates in the "%Y-%m-%d" form used by the rotated log names.

#include <chrono>
#include <optional>
#include <string>

namespace orvanta {

std::string format_local_date(std::chrono::system_clock::time_point when);

// The local time point of 00:00 on the date written as "YYYY-MM-DD", or nothing
// when the text is not exactly such a date.
std::optional<std::chrono::system_clock::time_point> parse_log_date(const std::string& text);

}  // namespace orvanta
