/*
 * Appends formatted log lines to one file and, when a message's local date differs from the day
 * that file covers, moves the file aside under the old day first. Rotation closes the stream,
 * moves the content, reopens the file and then trims old rotations. The overrides run with the
 * base sink's mutex held, which also guards the stream and the day.
 */
#include "utils/daily_log_sink.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "utils/log_dates.h"

namespace fs = std::filesystem;

namespace orvanta {

DailyLogSink::DailyLogSink(fs::path file, int max_files) : _file(std::move(file)), _max_files(max_files) {
    std::error_code ec;
    const auto size = fs::file_size(_file, ec);
    // A file with content keeps the day of its last write; an empty, missing or unreadable one
    // counts as today's.
    if (!ec && size > 0) {
        const auto written = fs::last_write_time(_file, ec);
        if (!ec) {
            const auto sys = std::chrono::file_clock::to_sys(written);
            _day = date_text(sys);
        }
    }
    if (_day.empty()) _day = date_text(std::chrono::system_clock::now());
    open_file();
}

DailyLogSink::~DailyLogSink() {
    if (_stream != nullptr) std::fclose(_stream);
}

std::string DailyLogSink::date_text(std::chrono::system_clock::time_point when) {
    return format_local_date(when);
}

void DailyLogSink::open_file() {
    _stream = std::fopen(_file.c_str(), "ab");
    if (_stream == nullptr) throw std::runtime_error("cannot open log file " + _file.string());
}

void DailyLogSink::sink_it_(const spdlog::details::log_msg& msg) {
    const std::string today = date_text(msg.time);
    if (today != _day) rotate(today);
    // Null after a rotation could not reopen the file: lines are dropped here until the next
    // change of date tries again.
    if (_stream == nullptr) return;
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::fwrite(formatted.data(), 1, formatted.size(), _stream);
    std::fflush(_stream);
}

void DailyLogSink::flush_() {
    if (_stream != nullptr) std::fflush(_stream);
}

void DailyLogSink::rotate(const std::string& new_day) {
    if (_stream != nullptr) {
        // Closed before the move, since an open stream would go on writing to the renamed file.
        std::fclose(_stream);
        _stream = nullptr;
    }
    const fs::path rotated = _file.string() + "." + _day;
    std::error_code ec;
    if (fs::exists(rotated, ec)) {
        // A rotation of that day exists already: keep both by appending.
        std::ofstream out(rotated, std::ios::binary | std::ios::app);
        std::ifstream in(_file, std::ios::binary);
        out << in.rdbuf();
        in.close();
        fs::remove(_file, ec);
    } else {
        fs::rename(_file, rotated, ec);
    }
    _day = new_day;
    try {
        open_file();
    } catch (const std::exception&) {
        _stream = nullptr;  // the stderr sink still carries the lines
    }
    remove_excess_rotations();
}

void DailyLogSink::remove_excess_rotations() {
    std::vector<fs::path> rotations;
    std::error_code ec;
    const std::string prefix = _file.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(_file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && parse_log_date(name.substr(prefix.size())).has_value()) {
            rotations.push_back(entry.path());
        }
    }
    if (static_cast<int>(rotations.size()) <= _max_files) return;
    // The names differ only in their date, and YYYY-MM-DD sorts by age as text, so the oldest come
    // first: with five rotations and a limit of three, the first two are removed.
    std::sort(rotations.begin(), rotations.end());
    const std::size_t excess = rotations.size() - static_cast<std::size_t>(_max_files);
    for (std::size_t i = 0; i < excess; ++i) fs::remove(rotations[i], ec);
}

}  // namespace orvanta
