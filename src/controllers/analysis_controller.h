#pragma once
// The background photo analysis: takes "tools.analyze" requests, checks the
// photos not analysed before for blur and closed eyes, reports the progress, and
// writes what it found into the project's "review_required" and
// "analyzed_photos" lists, and each photo's findings (sharpness, faces, eye
// ratios) into the project's analysis findings. A photo is marked when the
// limits in effect when its result is stored flag its findings.
//
// Results are stored while the run goes on, at most STORE_INTERVAL after their
// check ended, so that the continuous saving takes them to disk: a run that is
// killed keeps the photos it finished, and the next run checks only the rest.
// Each store is one change of the project, linear in its lists and in the
// photos stored, followed by "photo.status_changed" so that marks and badges
// appear while the run goes on.
//
// The run shows no dialog: its progress topics name the task ANALYSIS_TASK,
// which the main window shows in its analysis strip, and the end of a run is
// told by "task.event" (AnalysisComplete) and its log line, never by a modal
// box, so that culling goes on and every key typed meanwhile lands. Only the
// answers to a request itself (the missing model, nothing left to analyse, a
// run that cannot start) and the reset are message boxes.
//
// Threads: the constructor, the handlers, is_running and the destructor run on
// the user-interface thread. A run checks its photos on a pool of WORKERS
// threads, made anew for each run; a coordinator thread takes their results in
// the order they finish and posts the progress, the results taken so far and
// the completion onto the event loop, in that order. A posted call is dropped
// once this object is gone, so no topic, message box or project change can
// arrive after the destructor.
//
// Owns its runs (pool, coordinator and their shared state) and its own copy of
// the eye check, which every worker shares (each worker thread builds its own
// networks from it); holds the project document and the dialog service without
// owning them. The project is read and changed only on the user-interface
// thread: a run works on a copy of its photo list.

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "analysis/findings.h"
#include "controllers/analysis_store.h"
#include "events.h"
#include "utils/ui_thread.h"

namespace orvanta {

class AnalysisFindings;
class DialogService;
class EyeCheck;
class ProjectManager;

class AnalysisController {
public:
    // The limits photos are judged by (read at the start of each run).
    using LimitsSource = std::function<AnalysisLimits()>;

    // Subscribes on_analyze_photos to "tools.analyze", on_reset_analysis to
    // "tools.reset_analysis" and cancel_analysis to "cancel.task".
    AnalysisController(ProjectManager& project_manager, DialogService& dialogs, const EyeCheck& eye_check,
                       AnalysisFindings& findings, LimitsSource limits);
    // A run still going is cancelled; the checks already under way get a moment
    // (ANALYSIS_WIND_DOWN) to finish, so that the program's end does not pull the
    // libraries from under them. Nothing more of that run is stored or shown.
    ~AnalysisController();
    AnalysisController(const AnalysisController&) = delete;
    AnalysisController& operator=(const AnalysisController&) = delete;

    // Starts a run over the requested photos that are not in "analyzed_photos",
    // whose file changed since its findings were made, or whose findings lack
    // the eye check while it is available, in the requested order. Ignored (with
    // a warning in the log) while a run goes on. The first request of the object's life without the face
    // landmarker warns that only the blur check runs, even when it holds no photos.
    void on_analyze_photos(const std::optional<PhotoList>& photos);
    // Ends a running analysis early: checks not started are dropped, the results
    // taken so far are stored. Nothing happens while idle.
    void cancel_analysis();
    // Cancels a running analysis and stores nothing more of it: for a window
    // that closes once its project is saved. Nothing more is shown or published.
    void stop();
    // Forgets every analysis result of the project and its findings, also while
    // a run goes on: what that run stores afterwards is kept.
    void on_reset_analysis();

    // From the start of a run until its coordinator has taken its last result; the
    // completion may still be on its way when this turns false.
    bool is_running() const;

    static constexpr std::size_t WORKERS = 4;
    // The nice value of a run's workers: below the user-interface thread, so
    // that keys and repaints never wait for a core behind the checks.
    static constexpr int WORKER_NICE = 10;
    static constexpr auto ANALYSIS_WIND_DOWN = std::chrono::seconds(10);
    // The longest a finished photo's result waits before it is stored.
    static constexpr auto STORE_INTERVAL = std::chrono::seconds(1);

private:
    struct AnalysisRun;
    using Results = AnalysisResults;

    void _start_analysis(PhotoList photos);
    // The coordinator thread: submits the checks, takes their results, posts the
    // progress and the completion, then waits out the checks a cancel left
    // running. Touches `self` only through posted calls, which run only while
    // `owner` lives.
    static void _coordinate(std::shared_ptr<AnalysisRun> run, std::shared_ptr<const EyeCheck> eye_check,
                            std::shared_ptr<void> in_use, AnalysisController* self,
                            std::weak_ptr<void> owner);
    // Puts the results into the project and its findings, and counts them for the run.
    // Returns whether there was anything to store.
    bool _store(AnalysisRun& run, Results results);
    void _on_analysis_complete(AnalysisRun& run, Results last_results, bool cancelled);

    ProjectManager& _project_manager;
    DialogService& _dialogs;
    AnalysisFindings& _findings;
    LimitsSource _limits;
    std::shared_ptr<const EyeCheck> _eye_check;
    bool _model_warning_shown = false;
    std::shared_ptr<AnalysisRun> _run;  // the latest run; empty before the first
    // Shared with every coordinator until its checks have ended; _released is
    // ready once none holds it.
    std::shared_ptr<void> _in_use;
    std::shared_future<void> _released;
    LifeToken _life;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
