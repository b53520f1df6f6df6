/*
 * Sorts each job result into counters and two short lists of reasons, then turns them into the
 * final event's data and the log line. Both outputs read the same members, so they agree once the
 * last result is taken.
 */
#include "copying/copy_tally.h"

#include "copying/copy_job.h"

namespace orvanta {
namespace {

void note_first(nlohmann::json& listed, const std::string& src, const std::string& reason) {
    // Later entries are dropped while the counters go on: with 7 failures, `_failed` is 7 and the
    // list holds 5.
    if (listed.size() < CopyTally::LISTED) listed.push_back({{"src", src}, {"reason", reason}});
}

std::string first_named(const nlohmann::json& listed, const char* what) {
    if (listed.empty()) return {};
    return std::string(" First ") + what + ": " + listed[0].value("src", std::string()) + ": " +
           listed[0].value("reason", std::string()) + ".";
}

}  // namespace

void CopyTally::take(const CopyJobResult& result) {
    ++_completed;
    if (!result.ok) {
        ++_failed;
        note_first(_failures, result.src, result.reason);
        // A failed result stops here, so the two counters below only ever cover successes.
        return;
    }
    ++_success;
    if (result.already_there) ++_already_there;
    if (!result.xmp_error.empty()) {
        ++_without_decision;
        note_first(_undecided, result.src, result.xmp_error);
    }
}

void CopyTally::take_after_cancel() {
    ++_completed;
    // No reason is listed, so `_failed` can be above zero with `_failures` empty; first_named then
    // adds nothing.
    ++_failed;
}

nlohmann::json CopyTally::end_data(std::size_t total) const {
    return {{"success", _success},
            {"failed", _failed},
            {"total", total},
            {"already_there", _already_there},
            {"without_decision", _without_decision},
            {"failures", _failures},
            {"undecided", _undecided}};
}

std::string CopyTally::log_line(bool cancelled, std::size_t total) const {
    return std::string(cancelled ? "Copy cancelled: " : "Copy finished: ") +
           std::to_string(_success - _already_there) + " copied, " + std::to_string(_already_there) +
           " already there, " + std::to_string(_without_decision) + " without its decision, " +
           std::to_string(_failed) + " failed, of " + std::to_string(total) + "." +
           first_named(_failures, "failure") + first_named(_undecided, "without its decision");
}

}  // namespace orvanta
