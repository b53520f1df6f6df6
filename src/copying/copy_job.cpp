#include "copying/copy_job.h"

#include "copying/copy_destination.h"
#include "copying/destination_locks.h"
#include "copying/file_copy.h"

namespace orvanta {
namespace {

// Into the copy itself, or into its sidecar; two copies may share a sidecar (a
// RAW beside a HEIC of its stem), so the sidecar is written under its own lock.
std::string write_copy_decision(const std::string& dest, const XmpDecision& decision, DestinationLocks& locks) {
    if (embeds_xmp(dest)) return write_decision_into(dest, decision);
    const std::string sidecar = sidecar_path_for(dest);
    const DestinationLocks::Guard hold = locks.lock(sidecar);
    return write_decision_sidecar(sidecar, decision);
}

}  // namespace

nlohmann::json CopyJobResult::to_record() const {
    nlohmann::json record = {{"src", src}, {"dest", dest}, {"ok", ok}};
    if (!ok) record["reason"] = reason;
    if (!xmp_error.empty()) record["xmp_error"] = xmp_error;
    return record;
}

CopyJobResult run_copy_job(const CopyJob& job, const std::string& destination, DestinationLocks& locks) {
    CopyJobResult result{job.src, job.dest, false, {}};
    if (!lies_inside_destination(job.dest, destination)) {
        result.reason.append(OUTSIDE_DESTINATION_REASON).append(": ").append(job.dest);
        return result;
    }
    const DestinationLocks::Guard hold = locks.lock(job.dest);
    const FileCopyResult copied = copy_file_whole(job.src, job.dest);
    result.ok = copied.ok;
    result.reason = copied.error;
    if (copied.ok && job.decision) result.xmp_error = write_copy_decision(job.dest, *job.decision, locks);
    return result;
}

}  // namespace orvanta
