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
    _writer = std::thread([this] { _writer_loop(); });
    _project.set_change_listener([this](const DocumentChange& change) { _on_change(change); });
}

ContinuousSaver::~ContinuousSaver() {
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
        _changes.push_back(change);
    }
    if (_project.has_unsaved_changes() && !_timer->IsRunning()) {
        _timer->StartOnce(static_cast<int>(DELAY.count()));
    }
}

void ContinuousSaver::flush() {
    _timer->Stop();
    if (!_project.has_unsaved_changes()) return;
    Job job{_project.project_path(), _project.document_id(), _project.revision(), false,
            _current_index ? _current_index() : _project.data().last_index};
    if (job.path.empty()) {
        job.path = _recovery_path;
        job.recovery = true;
    }
    {
        std::lock_guard lock(_mutex);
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
    std::lock_guard wait_for_write(_write_mutex);
}

bool ContinuousSaver::save_now(std::string* error) {
    settle();
    if (_current_index) _project.set("last_index", _current_index());
    // The caller tells the user of a failure; the writer does not tell again
    // until a write has succeeded.
    _failing = !_project.save_project(error);
    if (_failing) return false;
    discard_recovery();
    return true;
}

bool ContinuousSaver::keep_for_recovery_now(std::string* error) {
    settle();
    ProjectData data = _project.data();
    if (_current_index) data.last_index = _current_index();
    std::error_code ec;
    fs::create_directories(fs::path(_recovery_path).parent_path(), ec);
    std::string reason;
    if (ProjectManager::write_project_file(_recovery_path, data, reason)) return true;
    if (error) *error = reason;
    return false;
}

void ContinuousSaver::discard_recovery() {
    std::error_code ec;
    if (fs::remove(_recovery_path, ec)) log().info("Recovery copy removed: " + _recovery_path);
}

void ContinuousSaver::_writer_loop() {
    for (;;) {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _stop || _pending.has_value(); });
        if (_stop) return;
        const Job job = std::move(*_pending);
        _pending.reset();
        std::vector<DocumentChange> changes;
        changes.swap(_changes);
        std::lock_guard write_lock(_write_mutex);
        lock.unlock();

        for (const DocumentChange& change : changes) change(_copy);
        _copy.last_index = job.last_index;
        std::string error;
        std::error_code ec;
        if (job.recovery) fs::create_directories(fs::path(job.path).parent_path(), ec);
        const bool ok = ProjectManager::write_project_file(job.path, _copy, error);
        if (ok && !job.recovery) fs::remove(_recovery_path, ec);
        if (!ok) log().error("Failed to save project to " + job.path + ": " + error);
        post_to_ui(_life.watch(), [this, job_id = job.document_id, revision = job.revision, recovery = job.recovery,
                                   path = job.path, ok, error] {
            _report(Job{path, job_id, revision, recovery}, ok, error);
        });
    }
}

void ContinuousSaver::_report(const Job& job, bool ok, const std::string& error) {
    if (ok) {
        if (!job.recovery) _project.mark_saved(job.document_id, job.revision);
        _failing = false;
        return;
    }
    // One message for a run of failures: the user is told once, the log gets each.
    if (_failing) return;
    _failing = true;
    if (_on_failure) _on_failure(job.path, error);
}

}  // namespace orvanta
