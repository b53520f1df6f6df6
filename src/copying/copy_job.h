#pragma once
// Carrying out one copy job on a worker thread: refuse a destination outside the
// destination folder, wait for the destination's lock, copy the file whole, and
// write the photo's decision as XMP into the copy or its sidecar (xmp_decision.h).
// A decision that cannot be written leaves the copy in place: the job succeeded,
// and its result tells what went wrong with the XMP.
//
// Any thread may call run_copy_job; the lock table is shared by the jobs of one
// copy and must outlive them. Writes nothing to the log.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "copying/xmp_decision.h"

namespace orvanta {

class DestinationLocks;

// One file to copy: the photo's path as stored in its album, the full path of
// its copy, and the decision its copy carries (none: a plain copy).
struct CopyJob {
    std::string src;
    std::string dest;
    std::optional<XmpDecision> decision = std::nullopt;
    bool operator==(const CopyJob&) const = default;
};

struct CopyJobResult {
    std::string src;
    std::string dest;
    bool ok = false;
    // Why the job failed (the operating system's error text, or the refusal of
    // an unsafe destination); empty when it succeeded.
    std::string reason;
    // Why the decision could not be written into the copy or its sidecar; empty
    // when it was, or when the job carried none.
    std::string xmp_error = {};
    // The destination already held the same picture: nothing was written (ok is true).
    bool already_there = false;

    // The result record of the "copy.event" payload: "src", "dest", "ok",
    // "reason" only when the job failed, "xmp_error" only when there is one.
    nlohmann::json to_record() const;
};

// Reason given to a job whose destination does not lie inside the destination folder.
inline constexpr const char* OUTSIDE_DESTINATION_REASON =
    "the destination path lies outside the destination folder";

CopyJobResult run_copy_job(const CopyJob& job, const std::string& destination, DestinationLocks& locks);

}  // namespace orvanta
