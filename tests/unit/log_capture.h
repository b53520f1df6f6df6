/*
 * Hooks a string stream into the shared log's sink list on construction and unhooks it on
 * destruction; lines() parses the whole buffer anew at each call.
 */
#pragma once
// Collects the lines written to the process-wide log while it lives, as
// "LEVEL message" with LEVEL one of INFO, WARNING, ERROR.

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "utils/logger.h"

namespace orvanta::testing {

class LogCapture {
public:
    LogCapture() : _sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(_out)) {
        // The pattern is set on this sink alone, so other sinks keep their format.
        _sink->set_pattern("%l %v");
        log().sinks().push_back(_sink);
    }
    ~LogCapture() {
        auto& sinks = log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), _sink), sinks.end());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(_out.str());
        for (std::string line; std::getline(in, line);) {
            const auto space = line.find(' ');
            std::string level = line.substr(0, space);
            if (level == "info") level = "INFO";
            if (level == "warning") level = "WARNING";
            if (level == "error") level = "ERROR";
            // "warning disk full" splits at 7 into "WARNING" and " disk full"; the space stays
            // with the message.
            result.push_back(level + line.substr(space));
        }
        return result;
    }

private:
    // Declared before _sink, which keeps a reference to it.
    std::ostringstream _out;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> _sink;
};

}  // namespace orvanta::testing
