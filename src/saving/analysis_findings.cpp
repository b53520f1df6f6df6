/*
 * Keeps an in-memory store of photo findings in step with a JSON file whose name is derived from
 * the project's path. The constructor only works out that name; reading happens when the binding
 * listener reports a replaced project. put() and clear() change the store under its mutex and end
 * in _write(), which numbers the request and leaves copying, serialising and disk work to a
 * background thread.
 */
#include "saving/analysis_findings.h"

#include <filesystem>
#include <system_error>

#include "model/project_manager.h"
#include "utils/json_text.h"
#include "utils/logger.h"

namespace orvanta {

namespace {

std::string file_for(const ProjectManager& project) {
    return project.project_path().empty() ? std::string() : findings_file_for(project.project_path());
}

}  // namespace

AnalysisFindings::AnalysisFindings(ProjectManager& project) : _project(project), _file(file_for(project)) {
    _project.set_binding_listener([this](bool replaced) { _on_binding(replaced); });
}

AnalysisFindings::~AnalysisFindings() { _project.set_binding_listener(nullptr); }

bool AnalysisFindings::is_stale(const std::string& photo) const { return _store.is_stale(photo); }

void AnalysisFindings::put(std::vector<std::pair<std::string, PhotoFindings>> found) {
    if (found.empty()) return;
    {
        std::lock_guard changing(_store_mutex);
        for (auto& [photo, findings] : found) _store.put(photo, std::move(findings));
    }
    _write();
}

void AnalysisFindings::clear() {
    {
        std::lock_guard changing(_store_mutex);
        _store.clear();
    }
    _write();
}

// The name is renewed first because both branches use it. The store is emptied before _load(),
// which returns early for an unbound project or a missing or unreadable file and would otherwise
// leave the former project's findings in place.
void AnalysisFindings::_on_binding(bool replaced) {
    _file = file_for(_project);
    if (replaced) {
        {
            std::lock_guard changing(_store_mutex);
            _store.clear();
        }
        _load();
    } else if (_store.size() > 0) {
        _write();  // saved under another name: the findings go along
    }
}

void AnalysisFindings::_load() {
    std::error_code ec;
    if (_file.empty() || !std::filesystem::exists(_file, ec)) return;
    const JsonReadResult read = read_json_file(_file);
    if (read.status != JsonReadStatus::ok) {
        log().error("The analysis findings in " + _file + " cannot be read: " + read.error);
        return;
    }
    int skipped = 0;
    FindingsStore loaded = FindingsStore::from_json(read.value, &skipped);
    {
        std::lock_guard changing(_store_mutex);
        _store = std::move(loaded);
    }
    if (skipped > 0) {
        log().warn(std::to_string(skipped) + " damaged entries of " + _file + " were left out.");
    }
}

void AnalysisFindings::_write() {
    if (_file.empty() || (_writable && !_writable())) return;
    // Three quick requests numbered 5, 6 and 7 leave latest at 7, so job 5 or 6 gives up at the
    // check below if it gets the mutex after that.
    const unsigned long long generation = ++_order->latest;
    // The writer copies the findings itself, so that the user-interface thread
    // never pays for a copy of them all; it changes them only under the lock.
    _writes.start([this, order = _order, file = _file, generation](const std::atomic<bool>&) {
        std::lock_guard one_at_a_time(order->mutex);
        if (order->latest != generation) return;  // a newer state is on its way
        FindingsStore snapshot;
        {
            std::lock_guard copying(_store_mutex);
            snapshot = _store;
        }
        std::string error;
        if (!write_json_file(file, snapshot.to_json(), error)) {
            log().error("Could not write the analysis findings to " + file + ": " + error);
        }
    });
}

}  // namespace orvanta
