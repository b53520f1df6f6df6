#pragma once
// The process-wide log: one "root" channel writing whole lines to a file in
// <TEMP or home>/Orvanta/orvanta.log, rotated at local midnight to
// orvanta.log.YYYY-MM-DD (7 kept), and to the standard error stream.
//
// Line format: "2026-12-15 10:04:05,123 - root - INFO - message".
// Safe to call from any thread; each line is written whole.

#include <chrono>
#include <filesystem>
#include <string>

#include <spdlog/logger.h>

namespace orvanta {

// Sets up the log once and returns it. A second call attaches nothing more.
// When the log folder or file cannot be made, logging goes to stderr only.
spdlog::logger& setup_logger();

// The process-wide logger (set up on first use).
spdlog::logger& log();

// The folder that holds the log: "Orvanta" under $TEMP, or under the home folder
// when TEMP is unset.
std::filesystem::path log_directory();

// Deletes rotated logs ("*.log.YYYY-MM-DD") whose date, taken at 00:00, lies
// before now minus `days` days. Age is judged by the name only; files whose name
// does not end in such a date, and files that cannot be deleted, are left alone.
void cleanup_old_logs(const std::filesystem::path& log_dir, int days,
                      std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The format of log lines, without the end of line. Exposed for tests.
std::string format_log_line(std::chrono::system_clock::time_point when, const std::string& level,
                            const std::string& message);

}  // namespace orvanta
