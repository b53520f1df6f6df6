#pragma once
// Keeps the open project on disk while the user works, so that a crash, a kill
// or a power cut loses at most the last moment of work.
//
// The writer thread keeps its own copy of the document. Every change of the
// document (the project's change listener hands over the change itself) is
// queued for that copy and starts a short timer, unless one runs; when it
// fires, the writer makes the queued changes on its copy and writes the copy
// in one atomic step. A burst of changes is thus written once, and the
// user-interface thread pays only for queueing each change: never for copying
// the document, the JSON text or the disk. A document bound to a file is
// written to that file; an unbound one that has changes goes to the recovery
// copy in the settings folder instead, to be offered back at the next start.
//
// Threads: everything public runs on the user-interface thread. The writer
// thread touches only its copy, the queued changes (under the lock), the disk
// and the log; it reports back through post_to_ui, and reports still on their
// way are dropped once this object is gone. The destructor lets a write under
// way finish and drops the rest: the window saves synchronously when it closes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/document_changes.h"
#include "model/project_data.h"
#include "utils/ui_thread.h"

namespace orvanta {

class ProjectManager;

class ContinuousSaver {
public:
    // Called on the user-interface thread when a background write fails:
    // the file's path and the system's reason.
    using FailureHandler = std::function<void(const std::string& path, const std::string& error)>;
    // The current photo's position, written as "last_index" with each copy.
    using IndexSource = std::function<std::int64_t()>;

    // Installs itself as `project`'s change listener; `project` must outlive it.
    ContinuousSaver(ProjectManager& project, std::string recovery_path, IndexSource current_index,
                    FailureHandler on_failure);
    ~ContinuousSaver();
    ContinuousSaver(const ContinuousSaver&) = delete;
    ContinuousSaver& operator=(const ContinuousSaver&) = delete;

    // How long after the first change of a burst its copy is taken.
    static constexpr auto DELAY = std::chrono::milliseconds(200);

    // Asks the writer to write the unsaved changes now (the timer calls this).
    void flush();
    // Drops a write not yet begun and waits for a write under way, so that a
    // synchronous save that follows is the last word on the file. (The changes
    // stay queued for the writer's copy.)
    void settle();
    // Saves the bound project now, on this thread, after settle(). False with
    // `error` set when the file could not be written; the caller tells the
    // user, and the background writes stay silent about the same failure.
    bool save_now(std::string* error = nullptr);

    // Writes the document as it is to the recovery copy now, on this thread,
    // after settle(): for a close that cannot ask where to save. False with
    // `error` set when it could not be written.
    bool keep_for_recovery_now(std::string* error = nullptr);

    const std::string& recovery_path() const { return _recovery_path; }
    // Removes the recovery copy (the user declined it, or the work is now in a file).
    void discard_recovery();

private:
    struct Job {
        std::string path;
        std::uint64_t document_id = 0;
        std::uint64_t revision = 0;
        bool recovery = false;
        std::int64_t last_index = -1;
    };
    class Timer;

    void _on_change(const DocumentChange& change);
    void _writer_loop();
    void _report(const Job& job, bool ok, const std::string& error);

    ProjectManager& _project;
    const std::string _recovery_path;
    IndexSource _current_index;
    FailureHandler _on_failure;
    std::unique_ptr<Timer> _timer;
    bool _failing = false;  // the last write failed; the user has been told

    std::mutex _mutex;  // guards _changes, _pending and _stop
    std::condition_variable _wake;
    std::vector<DocumentChange> _changes;  // not yet made on _copy
    std::optional<Job> _pending;
    bool _stop = false;
    std::mutex _write_mutex;  // held for the whole of each write
    ProjectData _copy;        // the writer's; equal to the document once _changes are made
    std::thread _writer;
    LifeToken _life;
};

}  // namespace orvanta
