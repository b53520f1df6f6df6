#pragma once
// A hook into each copy job's progress, for tests that must hold a job at a
// known moment (to cancel a copy in mid-flight, or to change a photo between
// its reading and the check that follows). The program never sets one.
//
// The hook runs on the job's thread; it may block. Setting or clearing it is
// safe while jobs run: a job calls the hook that was set when it got there.

#include <functional>
#include <string>

namespace orvanta {

enum class CopyStage {
    // Before the photo is opened.
    opening,
    // After its contents have been read into the temporary file, before the
    // check that it did not change meanwhile.
    read,
};

using CopyHook = std::function<void(CopyStage stage, const std::string& src)>;

// Replaces the hook; an empty one clears it.
void set_copy_hook(CopyHook hook);
// Called by the copy at each stage.
void run_copy_hook(CopyStage stage, const std::string& src);

}  // namespace orvanta
