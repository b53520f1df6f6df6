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
// The bound file is written only through its guard (saving/project_file.h),
// which holds the file's lock and refuses to write over changes made by
// someone else. The guard follows the binding: the project commands hand over
// the guard of each file they bind the project to; one bound by other means
// gets its own at the first write; unbinding lets go of it. While the project
// is read-only here (another program has it open) its changes stay in memory
// and the user is told once; a file found changed outside is written no more,
// and the project commands are told, to keep both versions.
//
// The recovery copy is one file for every program of one user, so it has a
// lock of its own: only the program that holds it offers, writes or removes
// the copy. Another one running at the same time leaves it alone (its own
// unbound work is then not kept, which the log says), and a crashed program's
// copy is offered by the next one to start.
//
// Threads: everything public runs on the user-interface thread. The writer
// thread touches only its copy, the queued changes (under the lock), the disk
// and the log; it reports back through post_to_ui, and reports still on their
// way are dropped once this object is gone. The destructor lets a write under
// way finish and drops the rest: the window saves synchronously when it closes.

#include <atomic>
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
#include "saving/project_file.h"
#include "utils/lock_file.h"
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

    // Called on the user-interface thread, posted from a write or a change, so
    // never inside another handler: a change was not written because the
    // project is read-only here (once per file), or a background write found
    // the file changed by someone else (once per file).
    using Notice = std::function<void()>;
    void set_read_only_notice(Notice notice) { _on_read_only = std::move(notice); }
    void set_conflict_notice(Notice notice) { _on_conflict = std::move(notice); }
    // Called at once whenever another guard takes over (the title tells the access).
    void set_guard_listener(Notice listener) { _on_guard_change = std::move(listener); }

    // The guard of the bound file; null while there is none.
    const std::shared_ptr<ProjectFile>& file() const { return _file; }
    // Whether the bound file is open read-only here.
    bool read_only() const;
    // The guard to bind the project to `path` with: the one in use when it
    // guards that path and holds its lock, otherwise a new one (taking the lock).
    std::shared_ptr<ProjectFile> file_for(const std::string& path) const;
    // From now on `file` guards the bound file (null: none); the guard before
    // lets go of its lock once no write of it is under way.
    void attach(std::shared_ptr<ProjectFile> file);

    // How long after the first change of a burst its copy is taken.
    static constexpr auto DELAY = std::chrono::milliseconds(200);

    // Asks the writer to write the unsaved changes now (the timer calls this).
    void flush();
    // Drops a write not yet begun and waits for a write under way, so that a
    // synchronous save that follows is the last word on the file. (The changes
    // stay queued for the writer's copy.)
    void settle();
    // Saves the bound project now, on this thread, after settle(). Anything but
    // written comes with `error` set; the caller tells the user, and the
    // background writes stay silent about the same failure. An unbound project
    // is not saved (failed, with no error).
    ProjectFile::WriteOutcome save_now(std::string* error = nullptr);

    // Writes the document as it is to the recovery copy now, on this thread,
    // after settle(): for a close that cannot ask where to save. False with
    // `error` set when it could not be written, or when the copy belongs to
    // another running program.
    bool keep_for_recovery_now(std::string* error = nullptr);

    const std::string& recovery_path() const { return _recovery_path; }
    // Whether there is a recovery copy that this program may offer: one that no
    // other running program keeps.
    bool has_recovery();
    // Removes the recovery copy (the user declined it, or the work is now in a
    // file), unless another running program keeps it.
    void discard_recovery();

private:
    struct Job {
        std::string path;
        std::uint64_t document_id = 0;
        std::uint64_t revision = 0;
        std::int64_t last_index = -1;
        std::shared_ptr<ProjectFile> file;  // none: the recovery copy
    };
    class Timer;

    void _on_change(const DocumentChange& change);
    // Makes sure the bound file has its guard.
    void _guard_bound_file();
    // Whether this program keeps the recovery copy: takes its lock when it can.
    bool _keeps_recovery();
    void _notice_read_only();
    void _writer_loop();
    void _report(const Job& job, ProjectFile::WriteOutcome outcome, const std::string& error);

    ProjectManager& _project;
    const std::string _recovery_path;
    IndexSource _current_index;
    FailureHandler _on_failure;
    std::unique_ptr<Timer> _timer;
    bool _failing = false;  // the last write failed; the user has been told
    std::shared_ptr<ProjectFile> _file;
    std::weak_ptr<ProjectFile> _read_only_told;
    std::weak_ptr<ProjectFile> _conflict_told;
    Notice _on_read_only;
    Notice _on_conflict;
    Notice _on_guard_change;
    LockFile _recovery_lock;
    std::atomic<bool> _recovery_kept{false};  // read by the writer
    bool _recovery_refused_told = false;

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
