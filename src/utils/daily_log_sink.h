#pragma once
// A file sink that rotates at local midnight to "<file>.YYYY-MM-DD", naming the
// rotated file after the day it covers and keeping the newest `max_files`.
// A file last written on an earlier day is rotated by the first line written in
// a later run. Lines are whole: the base sink serialises writers with a mutex.

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include <spdlog/sinks/base_sink.h>

namespace orvanta {

class DailyLogSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Throws std::runtime_error when the file cannot be opened.
    DailyLogSink(std::filesystem::path file, int max_files);
    ~DailyLogSink() override;

    // The local date of a time point as "YYYY-MM-DD".
    static std::string date_text(std::chrono::system_clock::time_point when);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void open_file();
    void rotate(const std::string& new_day);
    void remove_excess_rotations();

    std::filesystem::path _file;
    int _max_files;
    std::FILE* _stream = nullptr;
    std::string _day;  // the day the open file covers
};

}  // namespace orvanta
