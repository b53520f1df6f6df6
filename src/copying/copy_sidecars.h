#pragma once
// The sidecars a copy carries: the original's "<file>.<ending>.xmp" and, beside
// a RAW, its Lightroom-style "<stem>.xmp", each given the copy's name and merged
// with the decision, so that another program's edits, ratings, keywords,
// creator and licence arrive with the copy (an edited RAW arrives edited).
//
// A copy whose decision cannot go into the file itself always gets its
// "<file>.<ending>.xmp": from the original's sidecar, else from the XMP inside
// the photo (so a reader of the sidecar sees what it saw in the file). One that
// holds its decision gets the carried sidecars merged with it too, so that a
// program preferring the sidecar reads the same decision. Without a decision
// the original's sidecars are copied as they are (one already there stays).
//
// Any thread, inside a copy job (copy_job.h): each sidecar is written under its
// own lock in `locks`. Nothing is logged.

#include <string>

#include "copying/destination_locks.h"
#include "copying/xmp_decision.h"

namespace orvanta {

// Writes the sidecars of the copy `dest` (in the open folder `folder_fd`) of the
// photo `src`. Returns the first error (empty when all went well); every other
// sidecar is still written.
std::string carry_sidecars(int folder_fd, const std::string& src, const std::string& dest,
                           const XmpDecision* decision, DestinationLocks& locks);

}  // namespace orvanta
