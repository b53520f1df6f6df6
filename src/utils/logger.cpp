/*
 * Builds the process-wide logger on first use and formats its lines. A call to log() goes through
 * setup_logger, whose one-time block prepares the folder, deletes outdated logs, attaches the file
 * sink if it can and then the stderr sink. Both sinks and format_log_line take their formatter
 * from make_formatter, so the line layout is defined in one place.
 */
#include "utils/logger.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "utils/daily_log_sink.h"
#include "utils/log_dates.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

constexpr const char* LOG_FILE_NAME = "orvanta.log";
constexpr int KEPT_ROTATIONS = 7;
// An age limit applied by date when the log is set up, separate from the rotation count handed to
// the sink.
constexpr int CLEANUP_DAYS = 7;

const char* level_name(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::warn: return "WARNING";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::critical: return "CRITICAL";
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::trace: return "TRACE";
        default: return "INFO";
    }
}

// %* writes the level the way our log files spell it.
class LevelNameFlag : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const char* name = level_name(msg.level);
        dest.append(name, name + std::char_traits<char>::length(name));
    }
    // spdlog copies custom flags when it clones a formatter; this one has no state, so a new
    // object serves as the copy.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be added before set_pattern, which compiles the pattern and has to know "%*"
    // by then.
    formatter->add_flag<LevelNameFlag>('*').set_pattern("%Y-%m-%d %H:%M:%S,%e - %n - %* - %v");
    return formatter;
}

// Never destroyed: short-lived background threads (a scan, a recompute) are not
// joined and may still write a line while the process exits.
std::shared_ptr<spdlog::logger>& root_logger() {
    static auto* logger = new std::shared_ptr<spdlog::logger>();
    return *logger;
}

}  // namespace

fs::path log_directory() {
    const char* temp = std::getenv("TEMP");
    // An empty TEMP counts as unset. Without HOME as well, the folder is made under the current
    // directory.
    if (temp != nullptr && *temp != '\0') return fs::path(temp) / "Orvanta";
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / "Orvanta";
}

spdlog::logger& setup_logger() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it is done. Nothing run in this block
    // may call log(), because entering the same once_flag again from inside would deadlock.
    std::call_once(once, [] {
        auto logger = std::make_shared<spdlog::logger>("root");
        logger->set_level(spdlog::level::info);
        // Flushes after each line of level info or above, so lines already logged are not left in
        // a buffer if the process dies.
        logger->flush_on(spdlog::level::info);
        std::string file_problem;
        const fs::path dir = log_directory();
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) {
            file_problem = "Could not create log folder " + dir.string() + ": " + ec.message();
        } else {
            cleanup_old_logs(dir, CLEANUP_DAYS);
            try {
                auto file_sink = std::make_shared<DailyLogSink>(dir / LOG_FILE_NAME, KEPT_ROTATIONS);
                file_sink->set_formatter(make_formatter());
                logger->sinks().push_back(file_sink);
            } catch (const std::exception& e) {
                file_problem = std::string("Could not open log file: ") + e.what();
            }
        }
        auto stderr_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        stderr_sink->set_formatter(make_formatter());
        logger->sinks().push_back(stderr_sink);
        root_logger() = logger;
        // Held back until the stderr sink is attached, since without a file sink that is the only
        // place the warning can appear.
        if (!file_problem.empty()) logger->warn(file_problem);
    });
    return *root_logger();
}

spdlog::logger& log() { return setup_logger(); }

void cleanup_old_logs(const fs::path& log_dir, int days, std::chrono::system_clock::time_point now) {
    // With now at 2026-12-15 10:00 and 7 days, the cutoff is 2026-12-08 10:00: the log dated 12-08
    // counts from 00:00 and goes, the one dated 12-09 stays.
    const auto cutoff = now - std::chrono::hours(24) * days;
    std::error_code ec;
    // With an error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(log_dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The trailing dot spares the current "orvanta.log", which has no date after it.
        const auto marker = name.find(".log.");
        if (marker == std::string::npos) continue;
        const auto date = parse_log_date(name.substr(name.rfind('.') + 1));
        if (!date || *date >= cutoff) continue;
        std::error_code remove_error;
        fs::remove(entry.path(), remove_error);
    }
}

// Level names other than "WARNING" and "ERROR" are formatted as INFO.
std::string format_log_line(std::chrono::system_clock::time_point when, const std::string& level,
                            const std::string& message) {
    spdlog::level::level_enum lvl = spdlog::level::info;
    if (level == "WARNING") lvl = spdlog::level::warn;
    if (level == "ERROR") lvl = spdlog::level::err;
    spdlog::details::log_msg msg(when, spdlog::source_loc{}, "root", lvl, message);
    spdlog::memory_buf_t out;
    make_formatter()->format(msg, out);
    // The formatter ends the line with a line break, which is stripped below along with any that
    // end the message itself.
    std::string line(out.data(), out.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace orvanta
