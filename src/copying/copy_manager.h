#pragma once
// Copies every photo that is in an album into the destination folder, one
// sub-folder per album, keeping each photo's folders below the source folder.
//
// Threads: the constructor, start_copy_from_selection, is_running, cancel_copy
// and the destructor run on the user-interface thread. The jobs of a copy run on
// a pool of one thread per processor, made anew for each copy; a monitor thread
// takes their results in the order they finish. Every "copy.event" is published
// on the user-interface thread, in the order it arose: the monitor posts its
// events, and a posted event is dropped once this object is gone.
//
// Owns its pool, its monitor and their shared state; holds the project document
// without owning it, and reads it only while building the job list. What
// happened reaches the user through "copy.event"; the log gets one line at the
// end of each copy with its counts (copied, already there, without their
// decision, failed), and one for a refused copy.
//
// The copy never touches the originals: a destination folder that is the
// source folder, lies inside it or holds it (links resolved) is refused with a
// "copy_error" whose "reason" is "destination_overlaps_source" (with "overlap",
// "source" and "destination"), and nothing is copied; a job whose file would be
// one of the project's photos fails with ONTO_A_PHOTO_REASON (source_guard.h).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "copying/copy_destination.h"
#include "events.h"
#include "utils/ui_thread.h"

namespace orvanta {

class ProjectManager;

class CopyManager {
public:
    // Subscribes start_copy_from_selection to "edit.copy".
    explicit CopyManager(ProjectManager& project_manager);
    // A copy still running is cancelled. The copies already under way get a
    // moment (COPY_WIND_DOWN) to finish their file, so that the program's end
    // does not leave temporary files in the destination; the rest runs on
    // detached and publishes nothing.
    ~CopyManager();
    CopyManager(const CopyManager&) = delete;
    CopyManager& operator=(const CopyManager&) = delete;

    // Where the copy finds the RAW of a RAW+JPEG pair; without it, photos are
    // copied alone.
    void set_raw_partner_lookup(RawPartnerOf raw_partner) { _raw_partner = std::move(raw_partner); }
    // The names of a photo's review reasons (xmp_decision.h), written with its
    // decision into its copy; called on the user-interface thread when a copy starts.
    void set_review_reasons_lookup(ReasonsOf reasons) { _reasons = std::move(reasons); }

    // Copies the project's selection; ignored while a copy runs. Resolves the
    // source and destination folders' links (two realpath calls) on this thread.
    void start_copy_from_selection();
    // From the start of a copy until its monitor has taken the last result; the
    // final event may still be on its way when this turns false.
    bool is_running() const;
    // Ends a running copy early: jobs not started are dropped, jobs copying
    // finish their file, and every result taken from now on counts as failed.
    // Nothing happens while idle.
    void cancel_copy();

    // How many files one copy writes at the same time: one per processor, or 4
    // when the number of processors is unknown.
    static std::size_t pool_size();

    static constexpr const char* ABORTED_REASON = "aborted";
    static constexpr auto COPY_WIND_DOWN = std::chrono::seconds(10);

private:
    struct CopyRun;

    // `onto_photos`: for each job, whether its file would be one of the project's photos.
    void _start_copy(std::vector<CopyJob> jobs, const std::vector<bool>& onto_photos,
                     const std::string& destination);
    // The monitor thread's work: takes every result, posts the events, ends the run.
    static void _monitor(const std::shared_ptr<CopyRun>& run, const std::weak_ptr<void>& owner);

    ProjectManager& _project_manager;
    RawPartnerOf _raw_partner;
    ReasonsOf _reasons;
    std::shared_ptr<CopyRun> _run;  // the latest copy; empty before the first
    LifeToken _life;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
