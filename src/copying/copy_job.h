#pragma once
// Carrying out one copy job on a worker thread, so that the destination only
// ever holds whole photos and never loses one:
// - a destination outside the destination folder is refused;
// - only a regular file is copied (a FIFO, socket or device fails with its kind);
// - the folders are made and opened without following a link below the
//   destination folder (destination_folder.h); leftovers of our killed copies
//   there are removed at the folder's first use in the copy (temporary_file.h);
// - the copy's name: a file already standing under the planned name is left
//   alone. If it holds the same picture (same_picture.h: an earlier copy, maybe
//   since edited by another program) nothing is written and the result says
//   already_there; otherwise the photo takes the first free " (2)", " (3)"...
//   name that no other photo of the copy has claimed. The two files of a
//   RAW+JPEG pair take the same number, so they keep one stem;
// - the copy is written whole into a temporary file, its decision's XMP
//   included (file_copy.h), and only then given its name, never replacing a
//   file that appeared meanwhile; a photo that changed while it was copied fails;
// - after the copy is named, it gets the original's sidecars, merged with a
//   decision that goes into a sidecar (RAW, HEIC) and with one held in the file
//   alike (copy_sidecars.h); a sidecar that is a link is left as it is. A decision that
//   cannot be written leaves the copy in place: the job succeeded, and its
//   result's xmp_error tells what went wrong.
//
// Any thread may call run_copy_job; `locks` (the locks and claims of one copy)
// is shared by the jobs of that copy and must outlive them. Writes nothing to the log.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "copying/xmp_decision.h"

namespace orvanta {

class DestinationLocks;

// The two files of a RAW+JPEG pair; both of its jobs carry it, so that the
// copies keep one stem whatever number the first of them to run picks.
struct CopyPair {
    std::string photo;       // the photo's path
    std::string photo_dest;  // the photo's planned destination
    std::string raw;         // the RAW's path
    bool operator==(const CopyPair&) const = default;
};

// One file to copy: the photo's path as stored in its album, the planned full
// path of its copy, the decision its copy carries (none: a plain copy), and
// the pair it belongs to (none for a photo alone).
struct CopyJob {
    std::string src;
    std::string dest;
    std::optional<XmpDecision> decision = std::nullopt;
    std::optional<CopyPair> pair = std::nullopt;
    bool operator==(const CopyJob&) const = default;
};

struct CopyJobResult {
    std::string src;
    // The copy's path: the planned one, or the numbered name it got.
    std::string dest;
    bool ok = false;
    // Why the job failed (the operating system's error text, or the refusal of
    // an unsafe destination or source); empty when it succeeded.
    std::string reason;
    // Why the decision could not be written into the copy or its sidecar; empty
    // when it was, or when the job carried none.
    std::string xmp_error = {};
    // The file under `dest` held the same picture already; nothing was written.
    bool already_there = false;

    // The result record of the "copy.event" payload: "src", "dest", "ok",
    // "reason" only when the job failed, "xmp_error" only when there is one,
    // "already_there": true only when it is so.
    nlohmann::json to_record() const;
};

// Reason given to a job whose destination does not lie inside the destination folder.
inline constexpr const char* OUTSIDE_DESTINATION_REASON =
    "the destination path lies outside the destination folder";

// `destination` is the copy's destination folder; `locks` carries the copy's
// locks and claims (for a job list, call locks.claims().plan(jobs) before the
// jobs run, so that numbered names avoid every planned one).
CopyJobResult run_copy_job(const CopyJob& job, const std::string& destination, DestinationLocks& locks);

}  // namespace orvanta
