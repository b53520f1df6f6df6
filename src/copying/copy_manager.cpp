#include "copying/copy_manager.h"

#include <atomic>
#include <exception>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/copy_tally.h"
#include "copying/destination_locks.h"
#include "copying/source_guard.h"
#include "model/project_manager.h"
#include "utils/logger.h"
#include "utils/thread_pool.h"

namespace orvanta {

namespace {

// What the jobs of one copy share; each job holds it, so that jobs a cancel left
// running still have it after the copy is over.
struct JobContext {
    explicit JobContext(std::string folder) : destination(std::move(folder)) {}
    const std::string destination;
    DestinationLocks locks;
    std::atomic<bool> cancelled{false};
};

void publish(const std::string& event, const nlohmann::json& data) { AppEvents::copy_event({event, data}); }

void post(const std::weak_ptr<void>& owner, std::string event, nlohmann::json data) {
    post_to_ui(owner, [event = std::move(event), data = std::move(data)] { publish(event, data); });
}

nlohmann::json counts(std::size_t success, std::size_t failed, std::size_t total) {
    return {{"success", success}, {"failed", failed}, {"total", total}};
}

// Every photo the project names: none of them is ever written over.
std::vector<std::string> photos_of(const ProjectManager& project, const std::vector<CopyJob>& jobs) {
    std::vector<std::string> photos(project.all_selected_photos().begin(),
                                    project.all_selected_photos().end());
    for (const PhotoList* list :
         {&project.rejected_photos(), &project.review_required_photos(), &project.analyzed_photos()}) {
        photos.insert(photos.end(), list->begin(), list->end());
    }
    // The RAW partners of pairs, which only the jobs know.
    for (const CopyJob& job : jobs) photos.push_back(job.src);
    return photos;
}

void refuse_overlap(const std::string& source, const std::string& destination, const SourceGuard& guard) {
    log().warn("Copy refused: the destination folder " + destination + " and the source folder " + source +
               " overlap (" + overlap_name(guard.overlap()) + ", resolved: " + guard.resolved_destination() +
               " and " + guard.resolved_source() + ")");
    publish("copy_error", {{"reason", OVERLAP_REASON},
                           {"overlap", overlap_name(guard.overlap())},
                           {"source", source},
                           {"destination", destination}});
}

CopyJobResult refused_job(const CopyJob& job, const char* reason) {
    return {job.src, job.dest, false, reason};
}

// The result of a job whose future holds no result: a job dropped before it
// started (only a cancel drops jobs), or one that failed unexpectedly.
CopyJobResult take_result(std::future<CopyJobResult> done) {
    try {
        return done.get();
    } catch (const std::future_error&) {
        return {{}, {}, false, CopyManager::ABORTED_REASON};
    } catch (const std::exception& e) {
        return {{}, {}, false, e.what()};
    }
}

}  // namespace

struct CopyManager::CopyRun {
    CopyRun(std::string destination, std::size_t jobs)
        : context(std::make_shared<JobContext>(std::move(destination))), total(jobs) {}

    std::shared_ptr<JobContext> context;
    const std::size_t total;
    std::atomic<bool> running{true};
    std::unique_ptr<ThreadPool> pool;
    CompletionQueue<CopyJobResult> results;
    // Kept by the monitor once it has published (or dropped) its last event.
    std::promise<void> monitor_done;
    std::shared_future<void> finished = monitor_done.get_future().share();
};

CopyManager::CopyManager(ProjectManager& project_manager) : _project_manager(project_manager) {
    _subscriptions +=
        AppEventSubscriptions::edit_copy([this](const NoPayload&) { start_copy_from_selection(); });
}

CopyManager::~CopyManager() {
    _life.reset();
    if (!_run) return;
    cancel_copy();
    _run->finished.wait_for(COPY_WIND_DOWN);
}

std::size_t CopyManager::pool_size() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 4 : processors;
}

bool CopyManager::is_running() const { return _run && _run->running; }

void CopyManager::cancel_copy() {
    if (!is_running()) return;
    _run->context->cancelled = true;
    // Empty while "copy_started" is still being delivered; the jobs see the flag.
    if (_run->pool) _run->pool->shutdown(false);
}

void CopyManager::start_copy_from_selection() {
    if (is_running()) return;
    const std::string destination = _project_manager.destination_directory();
    if (destination.empty()) {
        publish("copy_error", {{"reason", "no_destination"}});
        return;
    }
    if (_project_manager.all_selected_photos().empty()) {
        publish("copy_finished", counts(0, 0, 0));
        return;
    }
    const std::string& source = _project_manager.source_directory();
    // Two realpath calls; everything after compares strings.
    const SourceGuard guard(source, destination);
    if (guard.overlap() != FolderOverlap::none) {
        refuse_overlap(source, destination, guard);
        return;
    }
    std::vector<AlbumPhotos> albums;
    for (const Album& album : _project_manager.albums()) albums.push_back({album.name, album.photos});
    const DecisionOf decision_of = [this](const std::string& album, const std::string& photo) {
        return XmpDecision{album, _reasons ? _reasons(photo) : std::vector<std::string>{}, false};
    };
    std::vector<CopyJob> jobs = build_copy_jobs(destination, source, albums, _raw_partner, decision_of);
    const std::vector<bool> onto_photos = guard.jobs_onto_photos(jobs, photos_of(_project_manager, jobs));
    _start_copy(std::move(jobs), onto_photos, destination);
}

void CopyManager::_start_copy(std::vector<CopyJob> jobs, const std::vector<bool>& onto_photos,
                              const std::string& destination) {
    auto run = std::make_shared<CopyRun>(destination, jobs.size());
    _run = run;
    publish("copy_started", {{"total", jobs.size()}});
    try {
        run->context->locks.claims().plan(jobs);
        run->pool = std::make_unique<ThreadPool>(pool_size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            run->pool->submit_to(run->results, [context = run->context, job = std::move(jobs[i]),
                                                onto_photo = onto_photos[i]] {
                if (context->cancelled) return refused_job(job, ABORTED_REASON);
                // Links the strings could not see: a copy onto its own original.
                if (onto_photo || same_file(job.src, job.dest)) return refused_job(job, ONTO_A_PHOTO_REASON);
                return run_copy_job(job, context->destination, context->locks);
            });
        }
        std::thread(&CopyManager::_monitor, run, _life.watch()).detach();
    } catch (const std::exception& e) {
        // No thread could be started: what was submitted is dropped, and the
        // copy ends here with the system's reason.
        run->context->cancelled = true;
        if (run->pool) run->pool->shutdown(false);
        run->running = false;
        run->monitor_done.set_value();
        publish("copy_error", {{"reason", e.what()}});
    }
}

void CopyManager::_monitor(const std::shared_ptr<CopyRun>& run, const std::weak_ptr<void>& owner) {
    CopyTally tally;
    try {
        while (tally.completed() < run->total) {
            const CopyJobResult result = take_result(run->results.pop());
            // A result taken after a cancel counts as failed, even a file that was
            // copied: "success" counts only what was reported before the cancel.
            if (run->context->cancelled) {
                tally.take_after_cancel();
                continue;
            }
            tally.take(result);
            if (!result.xmp_error.empty()) log().warn("Copied without its decision: " + result.xmp_error);
            post(owner, "copy_progress",
                 {{"completed", tally.completed()}, {"total", run->total}, {"last", result.to_record()}});
        }
    } catch (const std::exception&) {
        // Out of memory while building an event: the copy still ends with its
        // final event, carrying the counts reached so far.
    }
    run->running = false;
    run->pool->shutdown(false);
    const bool cancelled = run->context->cancelled;
    const std::string line = tally.log_line(cancelled, run->total);
    (tally.troubled() ? log().warn(line) : log().info(line));
    post(owner, cancelled ? "copy_cancelled" : "copy_finished", tally.end_data(run->total));
    run->monitor_done.set_value();
}

}  // namespace orvanta
