#pragma once
// The counts of one copy as its results come in, and what they become at its
// end: the data of the final "copy.event" and the line that closes the copy in
// the log.
//
// Kept by the copy's monitor thread alone; a plain value.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace orvanta {

struct CopyJobResult;

class CopyTally {
public:
    // How many photos (and reasons) each list of the final event names, first ones first.
    static constexpr std::size_t LISTED = 5;

    // A result taken while the copy runs.
    void take(const CopyJobResult& result);
    // A result taken after a cancel: it counts as failed, whatever it says.
    void take_after_cancel();

    std::size_t completed() const { return _completed; }

    // "success" (every job that ended with its photo in the destination, those
    // already there included), "failed", "total", "already_there" (nothing
    // written), "without_decision" (copied, its decision not written), and the
    // first photos of the last two kinds with their reasons: "failures" and
    // "undecided", each a list of {"src", "reason"}.
    nlohmann::json end_data(std::size_t total) const;
    // "Copy finished: 8 copied, 2 already there, 1 without its decision, 1 failed, of 12."
    // with the first failure and the first missing decision named.
    std::string log_line(bool cancelled, std::size_t total) const;
    // Whether the copy's log line is a warning: something failed or went without its decision.
    bool troubled() const { return _failed > 0 || _without_decision > 0; }

private:
    std::size_t _completed = 0;
    std::size_t _success = 0;
    std::size_t _failed = 0;
    std::size_t _already_there = 0;
    std::size_t _without_decision = 0;
    nlohmann::json _failures = nlohmann::json::array();
    nlohmann::json _undecided = nlohmann::json::array();
};

}  // namespace orvanta
