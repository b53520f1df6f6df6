/*
 * Queues document changes on the user-interface thread and replays them on a private copy that a
 * writer thread saves. A change starts a one-shot timer, flush() turns the current state into a
 * single pending job, and the writer reports the outcome back for _report() to handle. save_now()
 * and keep_for_recovery_now() write on the calling thread instead, and first call settle() so that
 * no background write can land after theirs. _mutex covers the hand-over to the writer,
 * _write_mutex the write itself.
 */
#include "saving/continuous_saver.h"

#include <filesystem>
#include <system_error>

#include <wx/timer.h>

#include "model/project_manager.h"
#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {

class ContinuousSaver::Timer : public wxTimer {
public:
    explicit Timer(ContinuousSaver& saver) : _saver(saver) {}
    void Notify() override { _saver.flush(); }

private:
    ContinuousSaver& _saver;
};

ContinuousSaver::ContinuousSaver(ProjectManager& project, std::string recovery_path, IndexSource current_index,
                                 FailureHandler on_failure)
    : _project(project),
      _recovery_path(std::move(recovery_path)),
      _current_index(std::move(current_index)),
      _on_failure(std::move(on_failure)),
      _timer(std::make_unique<Timer>(*this)),
      _copy(project.data()) {
    // Started in the body, once all members are built: the loop posts through _life, which is
    // declared after _writer.
    _writer = std::thread([this] { _writer_loop(); });
    _project.set_change_listener([this](const DocumentChange& change) { _on_change(change); });
}

ContinuousSaver::~ContinuousSaver() {
    // The listener goes first, so that no further change can restart the timer stopped next. The
    // join then waits for a write under way, while a job not yet picked up is dropped.
    _project.set_change_listener(nullptr);
    _timer->Stop();
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _pending.reset();
    }
    _wake.notify_all();
    _writer.join();
}

void ContinuousSaver::_on_change(const DocumentChange& change) {
    {
        std::lock_guard lock(_mutex);
        // Queued even when no timer is started below, because the writer's copy follows the
        // document only by replaying each change; one left out would be missing from later writes.
        _changes.push_back(change);
    }
    // A document unbound from its file lets go of the file's lock.
    if (_file && _project.project_path().empty()) attach(nullptr);
    // A running timer is not restarted: changes at 0, 50 and 150 ms share the one that fires at
    // about 200 ms, so steady work cannot put the write off.
    if (_project.has_unsaved_changes() && !_timer->IsRunning()) {
        _timer->StartOnce(static_cast<int>(DELAY.count()));
    }
}

bool ContinuousSaver::read_only() const { return _file && _file->read_only(); }

std::shared_ptr<ProjectFile> ContinuousSaver::file_for(const std::string& path) const {
    // A read-only guard is not reused even for the same path, so opening the file again makes a
    // new attempt at its lock.
    if (_file && _file->path() == path && !_file->read_only()) return _file;
    return ProjectFile::open(path);
}

void ContinuousSaver::attach(std::shared_ptr<ProjectFile> file) {
    if (file == _file) return;
    _file = std::move(file);
    if (_on_guard_change) _on_guard_change();
}

void ContinuousSaver::_guard_bound_file() {
    const std::string& path = _project.project_path();
    if (path.empty() || (_file && _file->path() == path)) return;
    // Bound without a guard handed over (at start, to a file not there yet):
    // what is there now is what must not be written over unseen.
    auto file = ProjectFile::open(path);
    if (const auto version = ProjectFile::current_version(path)) file->remember(*version);
    attach(std::move(file));
}

void ContinuousSaver::_notice_read_only() {
    // The weak pointer remembers which guard was told about without keeping it, and its lock,
    // alive. Once that guard is gone lock() gives null, which never equals the guard in use here,
    // so a new guard is told again.
    if (_read_only_told.lock() == _file) return;
    _read_only_told = _file;
    log().info("Changes to the read-only project " + _file->path() + " are kept in memory only");
    post_to_ui(_life.watch(), [this] {
        if (_on_read_only) _on_read_only();
    });
}

void ContinuousSaver::flush() {
    _timer->Stop();
    if (!_project.has_unsaved_changes()) return;
    // The document id and revision are noted now because the document may have moved on by the
    // time _report() passes them to mark_saved().
    Job job{_project.project_path(), _project.document_id(), _project.revision(),
            _current_index ? _current_index() : _project.data().last_index, nullptr};
    if (job.path.empty()) {
        if (!_keeps_recovery()) return;
        job.path = _recovery_path;
    } else {
        _guard_bound_file();
        if (_file->read_only()) {
            _notice_read_only();
            return;
        }
        job.file = _file;
    }
    {
        std::lock_guard lock(_mutex);
        // Replaces a job the writer has not picked up. No edit is lost by that, since the edits
        // wait in _changes and the job carries only the target, the position and the ids.
        _pending = std::move(job);
    }
    _wake.notify_one();
}

void ContinuousSaver::settle() {
    _timer->Stop();
    {
        std::lock_guard lock(_mutex);
        _pending.reset();
    }
    // Locked only to wait, and released on return. No new job can appear meanwhile, because jobs
    // are queued on this same thread.
    std::lock_guard wait_for_write(_write_mutex);
}

ProjectFile::WriteOutcome ContinuousSaver::save_now(std::string* error) {
    using Outcome = ProjectFile::WriteOutcome;
    settle();
    _guard_bound_file();
    // Where nothing can be written, the position is no change to tell of either.
    if (_file && _file->read_only()) {
        if (error) *error = "the project is open in another program";
        return Outcome::read_only;
    }
    if (_current_index) _project.set("last_index", _current_index());
    if (!_file) {
        _failing = true;
        return Outcome::failed;
    }
    Outcome outcome = Outcome::failed;
    const bool written = _project.save_project_with(
        [this, &outcome](const std::string&, const ProjectData& data, std::string& why) {
            // save_project_with() gets only true or false from this callback, so the exact outcome
            // is kept outside it to tell a file changed elsewhere from a plain failure.
            outcome = _file->write(data, why);
            return outcome == Outcome::written;
        },
        error);
    // The caller tells the user of a failure; the writer does not tell again
    // until a write has succeeded.
    _failing = outcome == Outcome::failed;
    if (written) discard_recovery();
    return outcome;
}

// Once the copy is ours it stays so for the life of this object. A refusal is not remembered: each
// call tries the lock again, as its holder may have ended, but the warning is logged once.
bool ContinuousSaver::_keeps_recovery() {
    if (_recovery_kept) return true;
    std::error_code ec;
    fs::create_directories(fs::path(_recovery_path).parent_path(), ec);
    _recovery_lock = LockFile::take(_recovery_path);
    // Where no lock can be made at all, the copy is kept as before, unguarded.
    _recovery_kept = _recovery_lock.state() != LockFile::State::held_elsewhere;
    if (!_recovery_kept && !_recovery_refused_told) {
        _recovery_refused_told = true;
        log().warn("The recovery copy " + _recovery_path + " belongs to another running program (process " +
                   std::to_string(_recovery_lock.owner().pid) + "); unsaved work of this one is not kept there");
    }
    return _recovery_kept;
}

bool ContinuousSaver::has_recovery() {
    std::error_code ec;
    // Existence is tested first, so asking while there is no copy does not take the lock.
    return fs::exists(_recovery_path, ec) && _keeps_recovery();
}

bool ContinuousSaver::keep_for_recovery_now(std::string* error) {
    settle();
    // Another running program's unsaved work is in the copy: it is not ours to replace.
    if (!_keeps_recovery()) {
        if (error) *error = "the recovery copy belongs to another running program";
        return false;
    }
    // The position goes into a copy, which leaves the open document unchanged.
    ProjectData data = _project.data();
    if (_current_index) data.last_index = _current_index();
    std::string reason;
    if (ProjectManager::write_project_file(_recovery_path, data, reason)) return true;
    if (error) *error = reason;
    return false;
}

void ContinuousSaver::discard_recovery() {
    if (!has_recovery()) return;
    std::error_code ec;
    if (fs::remove(_recovery_path, ec)) log().info("Recovery copy removed: " + _recovery_path);
}

void ContinuousSaver::_writer_loop() {
    for (;;) {
        std::unique_lock lock(_mutex);
        // The condition is checked before sleeping too, so a job queued while the last write was
        // running is found at once.
        _wake.wait(lock, [this] { return _stop || _pending.has_value(); });
        if (_stop) return;
        const Job job = std::move(*_pending);
        _pending.reset();
        std::vector<DocumentChange> changes;
        changes.swap(_changes);
        // Taken while _mutex is still held. Otherwise settle() could run when the job has left
        // _pending but its write has not begun, and would return too early.
        std::lock_guard write_lock(_write_mutex);
        lock.unlock();

        // Replayed in the order they were made and outside _mutex, so the user-interface thread
        // can go on queueing. They stay in the copy even if the write fails, and the next job
        // writes the whole document again.
        for (const DocumentChange& change : changes) change(_copy);
        _copy.last_index = job.last_index;
        std::string error;
        std::error_code ec;
        ProjectFile::WriteOutcome outcome = ProjectFile::WriteOutcome::failed;
        if (job.file) {
            outcome = job.file->write(_copy, error);
            // The recovery copy goes only after the bound file has been written, so a failed write
            // leaves it in place.
            if (outcome == ProjectFile::WriteOutcome::written && _recovery_kept) fs::remove(_recovery_path, ec);
        } else {
            if (ProjectManager::write_project_file(job.path, _copy, error))
                outcome = ProjectFile::WriteOutcome::written;
        }
        if (outcome == ProjectFile::WriteOutcome::changed_outside) {
            log().warn("Not saved to " + job.path + ": " + error);
        } else if (outcome != ProjectFile::WriteOutcome::written) {
            log().error("Failed to save project to " + job.path + ": " + error);
        }
        post_to_ui(_life.watch(),
                   [this, job = std::move(job), outcome, error] { _report(job, outcome, error); });
    }
}

void ContinuousSaver::_report(const Job& job, ProjectFile::WriteOutcome outcome, const std::string& error) {
    switch (outcome) {
        case ProjectFile::WriteOutcome::written:
            // A write to the recovery copy has no guard and does not mark the project saved: its
            // changes still count as unsaved.
            if (job.file) _project.mark_saved(job.document_id, job.revision);
            _failing = false;
            return;
        case ProjectFile::WriteOutcome::changed_outside:
            // Told once per file, and only while it is still the project's file.
            if (job.file != _file || _conflict_told.lock() == _file) return;
            _conflict_told = _file;
            if (_on_conflict) _on_conflict();
            return;
        case ProjectFile::WriteOutcome::read_only:
        case ProjectFile::WriteOutcome::failed:
            break;
    }
    // One message for a run of failures: the user is told once, the log gets each.
    if (_failing) return;
    _failing = true;
    if (_on_failure) _on_failure(job.path, error);
}

}  // namespace orvanta
