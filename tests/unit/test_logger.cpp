/*
 * Checks how log lines are written, how old log files are rotated and removed, and where the log
 * and resource folders lie. Dates tie much of this together: a rotated file carries its day in its
 * name, and cleanup reads the age from there. The last test runs the whole logger in a separate
 * process, because its set-up is shared by the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "utils/log_dates.h"
#include "utils/logger.h"
#include "utils/paths.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace std::chrono;

namespace {

// The process id keeps parallel runs apart, and clearing the folder first removes what an earlier
// process with the same id may have left. The caller deletes the folder when it is done.
fs::path fresh_dir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("orvanta_test_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The file's own time is the present, so a cleanup that went by file times would delete nothing;
// the names alone carry the ages.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

TEST(Logger, LineFormatHasFourFieldsAndMilliseconds) {
    const auto when = system_clock::now();
    // The braces and the percent sign must come out unchanged: the message is plain text and not a
    // format string.
    const std::string line = format_log_line(when, "WARNING", "Project {saved} 100%");
    std::regex shape(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - root - WARNING - Project \{saved\} 100%$)");
    EXPECT_TRUE(std::regex_match(line, shape)) << line;
    EXPECT_EQ(line.substr(0, 10), format_local_date(when));
    EXPECT_NE(format_log_line(when, "INFO", "m").find(" - INFO - m"), std::string::npos);
    EXPECT_NE(format_log_line(when, "ERROR", "m").find(" - ERROR - m"), std::string::npos);
}

TEST(Logger, CleanupJudgesAgeByTheDateInTheNameOnly) {
    const fs::path dir = fresh_dir("cleanup");
    const auto now = system_clock::now();
    const auto day = hours(24);
    struct Case {
        std::string name;
        bool kept;
    } cases[] = {
        {"orvanta.log", true},
        {"orvanta.log." + format_local_date(now - day), true},
        {"orvanta.log." + format_local_date(now - day * 6), true},
        {"orvanta.log." + format_local_date(now - day * 8), false},
        {"orvanta.log." + format_local_date(now - day * 30), false},
        {"orvanta.log.backup", true},
        {"orvanta.log.2020-02-30", true},  // not a date
        {"notes.txt.2020-01-01", true},    // not "*.log.*"
        {"other.log.2020-01-01", false},
    };
    for (const auto& c : cases) touch(dir / c.name);
    // Passing now fixes the ages: with a limit of 7 days, names 6 days old stay and names 8 days
    // old go. The part before ".log." does not matter, so other.log is cleaned too.
    cleanup_old_logs(dir, 7, now);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir / c.name), c.kept) << c.name;
    fs::remove_all(dir);
}

TEST(Logger, RotatedNamesUseTheDayOfTheFile) {
    EXPECT_TRUE(parse_log_date("2026-12-15").has_value());
    for (const char* bad : {"2026-13-01", "2026-1-01", "20261215", "2026-12-15x", "word"}) {
        EXPECT_FALSE(parse_log_date(bad).has_value()) << bad;
    }
    const auto noon = parse_log_date("2026-03-07").value() + hours(12);
    EXPECT_EQ(format_local_date(noon), "2026-03-07");
}

TEST(Logger, LogFolderFollowsTempThenHome) {
    const char* old_temp = std::getenv("TEMP");
    // Copied because setenv() may invalidate what getenv() returned; afterwards old_temp only
    // tells whether TEMP was set at all.
    const std::string saved = old_temp ? old_temp : "";
    setenv("TEMP", "/some/where", 1);
    EXPECT_EQ(log_directory(), fs::path("/some/where/Orvanta"));
    unsetenv("TEMP");
    EXPECT_EQ(log_directory(), fs::path(std::getenv("HOME")) / "Orvanta");
    if (old_temp) setenv("TEMP", saved.c_str(), 1);
}

TEST(Paths, ResourcePathIsBuiltEvenForMissingFiles) {
    const std::string path = resource_path("resources/no_such_file.json");
    EXPECT_EQ(path, (fs::path(ORVANTA_SOURCE_ROOT) / "resources/no_such_file.json").lexically_normal().string());
    EXPECT_TRUE(fs::exists(resource_path("assets/logos/orvanta_logo64x64.ico")));
}

#include <thread>
#include <vector>

#include <spdlog/details/log_msg.h>

#include "utils/daily_log_sink.h"

TEST(Logger, FileLastWrittenOnAnEarlierDayIsRotatedByTheFirstLine) {
    const fs::path dir = fresh_dir("rotate");
    const fs::path file = dir / "orvanta.log";
    std::ofstream(file) << "old line\n";
    const auto three_days_ago = system_clock::now() - hours(72);
    // Only the modification time makes this file old, and the rotated name must carry that day.
    fs::last_write_time(file, file_clock::from_sys(three_days_ago));
    // Nine older rotations exist; only the 7 newest may stay.
    for (int d = 4; d <= 12; ++d) touch(dir / ("orvanta.log." + format_local_date(system_clock::now() - hours(24 * d))));
    {
        // Rotation adds a file for day 3 to those for days 4 to 12, ten in all. The limit of 7
        // keeps days 3 to 9 and removes 10, 11 and 12.
        DailyLogSink sink(file, 7);
        sink.log(spdlog::details::log_msg("root", spdlog::level::info, "new line"));
    }
    const fs::path rotated = dir / ("orvanta.log." + format_local_date(three_days_ago));
    ASSERT_TRUE(fs::exists(rotated));
    std::ifstream old_in(rotated), new_in(file);
    std::string old_text((std::istreambuf_iterator<char>(old_in)), {});
    std::string new_text((std::istreambuf_iterator<char>(new_in)), {});
    EXPECT_EQ(old_text, "old line\n");
    EXPECT_NE(new_text.find("new line"), std::string::npos);
    EXPECT_EQ(new_text.find("old line"), std::string::npos);
    int rotations = 0;
    for (const auto& e : fs::directory_iterator(dir)) rotations += e.path().filename().string().rfind("orvanta.log.", 0) == 0;
    EXPECT_EQ(rotations, 7);
    EXPECT_FALSE(fs::exists(dir / ("orvanta.log." + format_local_date(system_clock::now() - hours(24 * 12)))));
    fs::remove_all(dir);
}

// Runs in a fresh process, so that the log is set up under our own TEMP.
TEST(LoggerDeathTest, SetupTwiceAttachesNothingAndThreadsWriteWholeLines) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path dir = fresh_dir("setup");
    // Failed expectations in the child would not reach the parent, so each outcome has its exit
    // code: 2 for set-up, 3 for a malformed line, 4 for a wrong count.
    auto body = [&] {
        // Must come before setup_logger(), since the log folder is taken from TEMP.
        setenv("TEMP", dir.c_str(), 1);
        auto& first = setup_logger();
        auto& second = setup_logger();
        if (&first != &second || first.sinks().size() != 2) std::exit(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 500; ++i) log().info("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
        }
        for (auto& th : threads) th.join();
        // Join first, then flush, then read: otherwise lines could be missing from the 4 × 500 =
        // 2000 expected.
        log().flush();
        std::ifstream in(dir / "Orvanta" / "orvanta.log");
        std::regex shape(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3} - root - INFO - thread \d line \d+$)");
        int lines = 0;
        for (std::string line; std::getline(in, line); ++lines) {
            if (!std::regex_match(line, shape)) std::exit(3);
        }
        in.close();
        // The death test's child runs this test again under its own process
        // id, so its folder is its own to remove.
        fs::remove_all(dir);
        std::exit(lines == 2000 ? 0 : 4);
    };
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
}
