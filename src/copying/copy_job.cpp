#include "copying/copy_job.h"

#include "copying/copy_destination.h"
#include "copying/destination_locks.h"
#include "copying/file_copy.h"

namespace orvanta {

nlohmann::json CopyJobResult::to_record() const {
    nlohmann::json record = {{"src", src}, {"dest", dest}, {"ok", ok}};
    if (!ok) record["reason"] = reason;
    return record;
}

CopyJobResult run_copy_job(const CopyJob& job, const std::string& destination, DestinationLocks& locks) {
    CopyJobResult result{job.src, job.dest, false, {}};
    if (!lies_inside_destination(job.dest, destination)) {
        result.reason = std::string(OUTSIDE_DESTINATION_REASON) + ": " + job.dest;
        return result;
    }
    const DestinationLocks::Guard hold = locks.lock(job.dest);
    const FileCopyResult copied = copy_file_whole(job.src, job.dest);
    result.ok = copied.ok;
    result.reason = copied.error;
    return result;
}

}  // namespace orvanta
