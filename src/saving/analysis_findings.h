#pragma once
// The findings of the open project's analysis, kept in their own file beside the
// project file (findings_file_for), so that the project file keeps its layout.
//
// Follows the project: a loaded project brings its findings file (none or a
// damaged one: no findings, with a log line); a new, reset or restored project
// starts without findings; a project saved under another name takes its
// findings along to the new file. A project bound to no file keeps them in
// memory only. Each change is written in the background, in one atomic step,
// the latest state winning over older ones not yet written.
//
// Threads: everything public runs on the user-interface thread, the only one
// that changes the findings. Writes run on short-lived threads that copy the
// findings under _store_mutex (which every change takes too) and then touch only
// their copy, the disk and the log; the destructor waits for a write under way.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "analysis/findings.h"
#include "utils/background_threads.h"

namespace orvanta {

class ProjectManager;

class AnalysisFindings {
public:
    // Installs itself as `project`'s binding listener; `project` must outlive it.
    explicit AnalysisFindings(ProjectManager& project);
    ~AnalysisFindings();
    AnalysisFindings(const AnalysisFindings&) = delete;
    AnalysisFindings& operator=(const AnalysisFindings&) = delete;

    const FindingsStore& store() const { return _store; }
    // The photo's findings when they were made on its file as it is now.
    const PhotoFindings* current(const std::string& photo) const { return _store.find_current(photo); }
    // Whether the photo was analysed and its file has changed since, or its
    // findings were made by another FINDINGS_VERSION (another measure or other
    // face models): either way it is to be analysed again.
    bool is_stale(const std::string& photo) const;

    // Adds or replaces findings; then writes them all (in the background).
    void put(std::vector<std::pair<std::string, PhotoFindings>> found);
    // Forgets every finding and writes the empty state.
    void clear();

    // Asked before each write: while it says no (a project another program has
    // open, shown read-only here), the findings stay in memory and its file is
    // left to that program. Without it, every change is written.
    void set_writable(std::function<bool()> writable) { _writable = std::move(writable); }

    // The file the findings go to; empty while the project is bound to none.
    const std::string& file() const { return _file; }

private:
    void _on_binding(bool replaced);
    void _load();
    void _write();

    struct WriteOrder {
        std::mutex mutex;  // one write at a time
        std::atomic<unsigned long long> latest{0};
    };

    ProjectManager& _project;
    FindingsStore _store;
    // Held by the user-interface thread while it changes _store, and by a
    // writer while it copies it; the user-interface thread reads without it.
    std::mutex _store_mutex;
    std::string _file;
    std::function<bool()> _writable;
    std::shared_ptr<WriteOrder> _order = std::make_shared<WriteOrder>();
    BackgroundThreads _writes;  // last: waited for before the rest goes
};

}  // namespace orvanta
