#pragma once
// Copying one file whole, as the copy to the destination needs it.
//
// The contents go to a temporary file beside the target, which gets the source's
// permission bits and its access and modification times and is then renamed over
// the target. A copy that is interrupted (an error, a full disk, a killed
// program) therefore never leaves a half file under the final name, and a file
// that already stands there is replaced in one step. The kernel copies the data
// itself (copy_file_range, or sendfile across file systems) where it can.
//
// Thread-safe for distinct targets; callers that may copy to the same target from
// two threads serialise those copies (DestinationLocks). Writes nothing to the log.

#include <string>

namespace orvanta {

struct FileCopyResult {
    bool ok = false;
    // On failure: what could not be done, with the operating system's error text.
    std::string error;
};

// Copies `src` to `dest`, creating the folders above `dest` as needed and
// overwriting a file that is there. On failure the target is left as it was and
// no temporary file remains (the folders made for it do).
FileCopyResult copy_file_whole(const std::string& src, const std::string& dest);

}  // namespace orvanta
