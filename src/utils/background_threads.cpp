/*
 * Runs each piece of work on a detached thread and counts it in a shared state, so the destructor
 * waits on that count instead of joining.
 */
#include "utils/background_threads.h"

#include <exception>
#include <string>
#include <thread>

#include "utils/logger.h"

namespace orvanta {

BackgroundThreads::~BackgroundThreads() {
    _state->stop = true;
    std::unique_lock lock(_state->mutex);
    if (!_state->ended.wait_for(lock, STOP_WAIT, [this] { return _state->running == 0; })) {
        log().warn("A background task did not stop in time; it is left to end on its own.");
    }
}

void BackgroundThreads::start(Work work) {
    {
        // Counted before the thread exists, so a destructor that follows at once cannot see zero.
        std::lock_guard lock(_state->mutex);
        ++_state->running;
    }
    // The thread's own shared_ptr keeps the state alive if the destructor gives up waiting.
    std::thread([state = _state, work = std::move(work)] {
        try {
            work(state->stop);
        } catch (const std::exception& e) {
            log().error(std::string("A background task failed: ") + e.what());
        } catch (...) {
            log().error("A background task failed with an unknown error.");
        }
        std::lock_guard lock(state->mutex);
        --state->running;
        state->ended.notify_all();
    }).detach();
}

std::size_t BackgroundThreads::running() const {
    std::lock_guard lock(_state->mutex);
    return _state->running;
}

}  // namespace orvanta
