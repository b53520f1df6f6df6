#include "controllers/analysis_controller.h"

#include <sys/resource.h>
#include <unistd.h>
#include <wx/defs.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "analysis/analysis_result.h"
#include "analysis/image_analysis.h"
#include "controllers/analysis_store.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "ui/dialog_service.h"
#include "utils/logger.h"
#include "utils/thread_pool.h"

namespace orvanta {

namespace {

constexpr const char* MODEL_WARNING_TEXT =
    "MediaPipe model file not found. Eye blink detection disabled. Only blur detection will run.";
constexpr const char* DAMAGED_MODEL_WARNING_TEXT =
    "MediaPipe model file is damaged. Eye blink detection disabled. Only blur detection will run.";
constexpr const char* ALL_ANALYZED_TEXT = "All photos in the current view have already been analyzed.";

// How long the coordinator waits for a result before it looks at the cancel flag
// again: a cancel ends the run at once even when every check left is running.
constexpr auto CANCEL_POLL = std::chrono::milliseconds(50);

// One photo's result as the coordinator takes it. The photo travels with the
// result so that a failed check can be named.
struct CheckOutcome {
    std::string photo;
    std::optional<PhotoFindings> findings;  // none for a file that cannot be read
    std::optional<std::string> error;
};

// Held by the controller and by every coordinator until all its checks have
// ended; the promise is kept when the last of them lets go.
struct InUse {
    std::promise<void> released;
    ~InUse() { released.set_value(); }
};

std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A run's workers give way to the user-interface thread: on a machine with no
// more cores than workers, culling stays smooth while every core checks photos.
// (On Linux the nice value belongs to the thread; the pool is the run's own.)
void give_way_to_the_ui() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), AnalysisController::WORKER_NICE) != 0) {
        log().warn(std::string("Could not lower the priority of an analysis worker: ") +
                   std::strerror(errno));
    }
}

// One photo's check on a pool worker; an unexpected failure is handed on, named.
void check_photo(const EyeCheck& eye_check, CheckOutcome& outcome) {
    give_way_to_the_ui();
    try {
        outcome.findings = analyse_photo(eye_check, outcome.photo);
    } catch (...) {
        outcome.error = error_text(std::current_exception());
    }
}

}  // namespace

struct AnalysisController::AnalysisRun {
    explicit AnalysisRun(PhotoList to_check) : photos(std::move(to_check)) {}

    const PhotoList photos;
    std::atomic<bool> running{true};
    std::atomic<bool> cancel{false};
    // Made before the coordinator starts and never replaced; its shutdown may be
    // called from any thread.
    std::unique_ptr<ThreadPool> pool;
    CompletionQueue<CheckOutcome> results;
    // What the run has stored so far; user-interface thread only.
    PhotoList marked;
    std::size_t processed = 0;
};

AnalysisController::AnalysisController(ProjectManager& project_manager, DialogService& dialogs,
                                       const EyeCheck& eye_check, AnalysisFindings& findings,
                                       LimitsSource limits)
    : _project_manager(project_manager),
      _dialogs(dialogs),
      _findings(findings),
      _limits(std::move(limits)),
      _eye_check(std::make_shared<const EyeCheck>(eye_check)) {
    auto in_use = std::make_shared<InUse>();
    _released = in_use->released.get_future().share();
    _in_use = std::move(in_use);
    _subscriptions += AppEventSubscriptions::tools_analyze(
        [this](const PhotosPayload& payload) { on_analyze_photos(payload.photos); });
    _subscriptions +=
        AppEventSubscriptions::tools_reset_analysis([this](const NoPayload&) { on_reset_analysis(); });
    _subscriptions += AppEventSubscriptions::cancel_task([this](const NoPayload&) { cancel_analysis(); });
}

AnalysisController::~AnalysisController() {
    stop();
    _in_use.reset();
    _released.wait_for(ANALYSIS_WIND_DOWN);
}

void AnalysisController::stop() {
    _life.reset();
    cancel_analysis();
}

bool AnalysisController::is_running() const { return _run && _run->running; }

void AnalysisController::on_analyze_photos(const std::optional<PhotoList>& photos) {
    if (_life.watch().expired()) return;  // stopped: the window is closing
    if (is_running()) {
        log().warn("Analysis is already running. Ignoring request.");
        return;
    }
    if (!_eye_check->MEDIAPIPE_AVAILABLE && !_model_warning_shown) {
        // Set first: the box runs a nested event loop.
        _model_warning_shown = true;
        const bool damaged = _eye_check->model == EyeCheck::Model::damaged;
        log().warn(damaged ? "MediaPipe model file is damaged. Eye blink detection disabled."
                           : "MediaPipe model file not found. Eye blink detection disabled.");
        _dialogs.message_box(nullptr, damaged ? DAMAGED_MODEL_WARNING_TEXT : MODEL_WARNING_TEXT, "Warning",
                             wxOK | wxICON_WARNING);
    }
    if (!photos || photos->empty()) {
        log().info("No photos provided for analysis.");
        return;
    }
    const PhotoList& analyzed = _project_manager.analyzed_photos();
    // Analysed photos are skipped unless their file changed since, and a photo
    // named twice is checked once. Only the requested photos' files are looked at.
    const std::unordered_set<std::string> analysed(analyzed.begin(), analyzed.end());
    std::unordered_set<std::string> seen;
    // Findings made without the face model are made again once it is there.
    auto lacks_eye_check = [this](const std::string& photo) {
        const PhotoFindings* findings = _findings.store().find(photo);
        return _eye_check->MEDIAPIPE_AVAILABLE && findings != nullptr && !findings->eyes_checked;
    };
    PhotoList remaining;
    for (const std::string& photo : *photos) {
        if (!seen.insert(photo).second) continue;
        if (analysed.contains(photo) && !_findings.is_stale(photo) && !lacks_eye_check(photo)) continue;
        remaining.push_back(photo);
    }
    if (remaining.empty()) {
        log().info(ALL_ANALYZED_TEXT);
        _dialogs.message_box(nullptr, ALL_ANALYZED_TEXT, "Analysis Complete", wxOK | wxICON_INFORMATION);
        return;
    }
    _start_analysis(std::move(remaining));
}

void AnalysisController::_start_analysis(PhotoList photos) {
    const std::size_t count = photos.size();
    const std::string n = std::to_string(count);
    auto run = std::make_shared<AnalysisRun>(std::move(photos));
    _run = run;
    log().info("Starting analysis for " + n + " photos.");
    AppEvents::show_progress({"Analyzing Photos", "Analyzing " + n + " photos...", ANALYSIS_TASK, count});
    try {
        run->pool = std::make_unique<ThreadPool>(WORKERS);
        std::thread(&AnalysisController::_coordinate, run, _eye_check, _in_use, this, _life.watch()).detach();
    } catch (const std::exception& e) {
        // No thread could be started: the run ends before it began, and says so
        // rather than report an analysis that did not happen.
        if (run->pool) run->pool->shutdown(false);
        run->running = false;
        const std::string text = std::string("Could not start the analysis: ") + e.what();
        log().error(text);
        AppEvents::hide_progress({ANALYSIS_TASK});
        _dialogs.message_box(nullptr, text, "Analysis Error", wxOK | wxICON_ERROR);
    }
}

void AnalysisController::_coordinate(std::shared_ptr<AnalysisRun> run,
                                     std::shared_ptr<const EyeCheck> eye_check, std::shared_ptr<void> in_use,
                                     AnalysisController* self, std::weak_ptr<void> owner) {
    const std::size_t n = run->photos.size();
    std::size_t submitted = 0, received = 0, processed = 0;
    // Taken but not yet handed over, and since when the oldest of them waits.
    Results results;
    std::chrono::steady_clock::time_point waiting_since;
    auto hand_over = [&] {
        post_to_ui(owner, [self, run, taken = std::move(results)]() mutable {
            if (self->_store(*run, std::move(taken))) AppEvents::photo_status_changed();
        });
        results = {};
    };
    try {
        for (const std::string& photo : run->photos) {
            run->pool->submit_to(run->results, [eye_check, outcome = CheckOutcome{photo, std::nullopt,
                                                                                  std::nullopt}]() mutable {
                check_photo(*eye_check, outcome);
                return std::move(outcome);
            });
            ++submitted;
        }
        while (received < submitted) {
            std::optional<std::future<CheckOutcome>> next = run->results.pop_for(CANCEL_POLL);
            if (next) ++received;
            if (run->cancel) {
                log().info("Analysis task cancelled by user.");
                run->pool->shutdown(false);
                break;
            }
            if (!results.empty() && std::chrono::steady_clock::now() - waiting_since >= STORE_INTERVAL) {
                hand_over();
            }
            if (!next) continue;
            CheckOutcome outcome;
            try {
                outcome = next->get();
            } catch (const std::future_error&) {
                continue;  // dropped unstarted: only a cancel drops checks
            }
            if (outcome.error) {
                log().error("Error analyzing " + outcome.photo + ": " + *outcome.error);
            } else {
                if (results.empty()) waiting_since = std::chrono::steady_clock::now();
                results.emplace_back(std::move(outcome.photo), std::move(outcome.findings));
                ++processed;
            }
            UpdateProgressPayload progress(static_cast<int>(processed * 100 / n),
                                           "Analyzed " + std::to_string(processed) + "/" + std::to_string(n));
            progress.task = ANALYSIS_TASK;
            progress.done = processed;
            progress.total = n;
            post_to_ui(owner, [progress = std::move(progress)] { AppEvents::update_progress(progress); });
        }
    } catch (const std::exception& e) {
        // Out of memory while keeping the lists: the run still ends with the
        // results taken so far.
        log().error(std::string("Error analyzing photos: ") + e.what());
    }
    run->running = false;
    run->pool->shutdown(false);
    const bool cancelled = run->cancel;
    post_to_ui(owner, [self, run, taken = std::move(results), cancelled]() mutable {
        self->_on_analysis_complete(*run, std::move(taken), cancelled);
    });
    // Every check submitted reports once, run or dropped. Waiting for the ones
    // still running keeps `in_use` until none is left, which is what the
    // destructor waits for; a new run does not wait.
    for (; received < submitted; ++received) run->results.pop();
    in_use.reset();
}

bool AnalysisController::_store(AnalysisRun& run, Results results) {
    if (results.empty()) return false;
    run.processed += results.size();
    const PhotoList marked = store_analysis_results(
        _project_manager, _findings, _limits ? _limits() : AnalysisLimits{}, std::move(results));
    run.marked.insert(run.marked.end(), marked.begin(), marked.end());
    return true;
}

void AnalysisController::_on_analysis_complete(AnalysisRun& run, Results last_results, bool cancelled) {
    AppEvents::hide_progress({ANALYSIS_TASK});
    _store(run, std::move(last_results));
    const PhotoList& marked = run.marked;

    // The closing words go to the log here; the window shows them beside the
    // photos rather than in a box that would take the keys typed meanwhile.
    if (cancelled) {
        log().info("Analysis cancelled. " + std::to_string(run.processed) + " photos were processed.");
    } else if (marked.empty()) {
        log().info("Analysis complete. No issues found.");
    } else {
        log().info("Analysis complete. Found " + std::to_string(marked.size()) +
                   " photos with potential issues. These photos have been marked for review.");
    }

    AppEvents::photo_status_changed();
    AppEvents::task_event(AnalysisComplete{marked, cancelled, run.processed}.payload());
}

void AnalysisController::cancel_analysis() {
    if (!is_running()) return;
    log().info("Cancellation requested for analysis task.");
    _run->cancel = true;
    // Empty while "show.progress" is still being delivered; the coordinator then
    // sees the flag before it takes a result.
    if (_run->pool) _run->pool->shutdown(false);
}

void AnalysisController::on_reset_analysis() {
    log().info("Resetting analysis data.");
    _project_manager.reset_analysis();
    _findings.clear();
    _dialogs.message_box(nullptr, "Analysis data has been reset.", "Reset Complete",
                         wxOK | wxICON_INFORMATION);
    AppEvents::photo_status_changed();
}

}  // namespace orvanta
