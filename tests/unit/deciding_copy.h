#pragma once
// One photo copied by the copy job, on its own, with the decision its copy carries (none: a plain copy).

#include <optional>
#include <string>

#include "copying/copy_job.h"
#include "copying/destination_locks.h"

namespace orvanta::testing {

inline CopyJobResult copy_deciding(const std::string& src, const std::string& dest,
                                   const std::string& destination,
                                   const std::optional<XmpDecision>& decision) {
    DestinationLocks locks;
    return run_copy_job({src, dest, decision}, destination, locks);
}

}  // namespace orvanta::testing
