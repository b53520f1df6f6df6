#include "utils/thread_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "utils/logger.h"

namespace orvanta {

namespace detail {

// Whoever takes the job out first owns it: a worker (to run it), cancel() or
// shutdown (to drop it). The exchange makes that choice without a lock.
struct TaskControl {
    explicit TaskControl(std::unique_ptr<Job> j) : job(j.release()) {}
    ~TaskControl() { delete job.load(); }
    std::unique_ptr<Job> take() { return std::unique_ptr<Job>(job.exchange(nullptr)); }
    std::atomic<Job*> job;
};

// Shared with the workers, so that threads left running by a shutdown without
// waiting still have it after the pool object is gone.
struct PoolState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<TaskControl>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace detail

namespace {

void run_logged(detail::Job& job) {
    try {
        job.run();
    } catch (const std::exception& e) {
        log().error(std::string("A background task failed: ") + e.what());
    } catch (...) {
        log().error("A background task failed with an unknown error.");
    }
}

void work(const std::shared_ptr<detail::PoolState>& state) {
    for (;;) {
        std::shared_ptr<detail::TaskControl> control;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->queue.empty()) return;
            control = std::move(state->queue.front());
            state->queue.pop_front();
        }
        if (auto job = control->take()) run_logged(*job);
    }
}

}  // namespace

bool TaskHandle::cancel() {
    if (!_control) return false;
    auto job = _control->take();
    return job != nullptr;
}

ThreadPool::ThreadPool(std::size_t thread_count)
    : _thread_count(thread_count == 0 ? 1 : thread_count), _state(std::make_shared<detail::PoolState>()) {
    std::lock_guard lock(_state->mutex);
    for (std::size_t i = 0; i < _thread_count; ++i) _state->threads.emplace_back(work, _state);
}

ThreadPool::~ThreadPool() { shutdown(true); }

TaskHandle ThreadPool::enqueue(std::unique_ptr<detail::Job> job) {
    auto control = std::make_shared<detail::TaskControl>(std::move(job));
    {
        std::lock_guard lock(_state->mutex);
        if (!_state->stopping) {
            _state->queue.push_back(control);
            _state->wake.notify_one();
            return TaskHandle(control);
        }
    }
    control->take();  // dropped at once, outside the lock: its destructor may report
    return TaskHandle(control);
}

void ThreadPool::shutdown(bool wait_for_running) {
    std::deque<std::shared_ptr<detail::TaskControl>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(_state->mutex);
        if (_state->stopping) return;
        _state->stopping = true;
        dropped.swap(_state->queue);
        threads.swap(_state->threads);
    }
    _state->wake.notify_all();
    for (auto& control : dropped) control->take();
    for (auto& thread : threads) {
        // A task that shuts down its own pool cannot wait for itself.
        if (wait_for_running && thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        } else {
            thread.detach();
        }
    }
}

}  // namespace orvanta
