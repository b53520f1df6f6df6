#pragma once
// Photos that hold a copy in mid-flight: each is a FIFO, and a copy job that
// comes to one waits (in the copy's hook, copy_hook.h) until the gate is
// released. The job then fails at once, a FIFO being no regular file. With as
// many FIFOs as the copy has threads, every thread waits and the jobs behind
// them cannot start. One gate at a time: it owns the copy hook while it lives.

#include <sys/stat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "copying/copy_hook.h"

namespace orvanta::testing {

class FifoGate {
public:
    FifoGate() : _state(std::make_shared<State>()) {
        // The hook keeps the state alive for a job that is still in it when the gate is gone.
        set_copy_hook([state = _state](CopyStage stage, const std::string& src) {
            if (stage != CopyStage::opening) return;
            std::unique_lock lock(state->mutex);
            if (state->held.count(src) == 0) return;
            state->changed.wait(lock, [&] { return state->released; });
        });
    }
    FifoGate(const FifoGate&) = delete;
    FifoGate& operator=(const FifoGate&) = delete;
    ~FifoGate() {
        release();
        set_copy_hook({});
    }

    // Makes a FIFO at `path` (its folder must exist) and returns the path.
    std::string add(const std::string& path) {
        ::mkfifo(path.c_str(), 0644);
        std::lock_guard lock(_state->mutex);
        _state->held.insert(path);
        return path;
    }

    // Lets each job that waits on a FIFO, or comes to one later, go on. Returns at once.
    void release() {
        std::lock_guard lock(_state->mutex);
        _state->released = true;
        _state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> held;
        bool released = false;
    };
    std::shared_ptr<State> _state;
};

}  // namespace orvanta::testing
