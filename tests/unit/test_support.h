#pragma once
// Small helpers for unit tests: a scratch folder removed afterwards, whole-file
// reads and writes, a child process to kill, and a capture of the log's lines.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ostream_sink.h>

#include "utils/logger.h"

namespace orvanta::testing {

class TempDir {
public:
    explicit TempDir(const std::string& name) {
        static int counter = 0;
        _path = std::filesystem::temp_directory_path() /
                ("orvanta_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::string file(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes `bytes` as the whole file, making its folders first.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    if (!path.parent_path().empty()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry of `folder` other than the one named `keep`.
inline std::vector<std::filesystem::path> leftovers(const std::filesystem::path& folder, const std::string& keep) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != keep) found.push_back(entry.path());
    }
    return found;
}

// Forks a child that runs `step` over and over, silently, until it is killed (a
// writer to kill at a random moment). Returns the child's pid, or -1.
template <class Step>
pid_t fork_repeating(Step step) {
    const pid_t child = ::fork();
    if (child == 0) {
        log().set_level(spdlog::level::off);
        for (;;) step();
    }
    return child;
}

// Collects the messages logged while it exists, one "LEVEL message" per line.
// The one sink the captures hang from, added to the log once. The log's own list
// of sinks may not change while another thread logs (a worker still finishing
// a photo of the previous test); this sink takes captures and lets them go under its lock.
inline spdlog::sinks::dist_sink_mt& capture_sinks() {
    static const auto sinks = [] {
        auto shared = std::make_shared<spdlog::sinks::dist_sink_mt>();
        log().sinks().push_back(shared);
        return shared;
    }();
    return *sinks;
}

class LogCapture {
public:
    LogCapture() : _sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(_lines)) {
        _sink->set_pattern("%l %v");
        capture_sinks().add_sink(_sink);
    }
    ~LogCapture() { capture_sinks().remove_sink(_sink); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text() const { return _lines.str(); }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }

    // The lines as "LEVEL message", LEVEL spelt as in the log file (INFO, WARNING, ERROR).
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(_lines.str());
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            std::string level = line.substr(0, space);
            if (level == "info") level = "INFO";
            if (level == "warning") level = "WARNING";
            if (level == "error") level = "ERROR";
            result.push_back(level + line.substr(space));
        }
        return result;
    }

private:
    std::ostringstream _lines;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> _sink;
};

}  // namespace orvanta::testing
