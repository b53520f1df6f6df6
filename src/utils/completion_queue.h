#pragma once
// Futures handed out in the order their tasks finished (see ThreadPool::submit_to).
//
// A CompletionQueue is a handle: copies share one queue, which lives as long as
// the last copy, so workers that outlive the consumer can still report. Any thread
// may push and pop. Each future popped is ready: get() gives the task's value or
// rethrows its exception.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

template <class T>
class CompletionQueue {
public:
    CompletionQueue() : _state(std::make_shared<State>()) {}

    void push(std::future<T> done) {
        {
            std::lock_guard lock(_state->mutex);
            _state->ready.push_back(std::move(done));
        }
        _state->arrived.notify_one();
    }

    // Waits as long as it takes for the next completion.
    std::future<T> pop() {
        std::unique_lock lock(_state->mutex);
        _state->arrived.wait(lock, [this] { return !_state->ready.empty(); });
        return take(lock);
    }

    // The next completion, or nothing if none arrives within `timeout`.
    std::optional<std::future<T>> pop_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(_state->mutex);
        if (!_state->arrived.wait_for(lock, timeout, [this] { return !_state->ready.empty(); })) return std::nullopt;
        return take(lock);
    }

    std::size_t size() const {
        std::lock_guard lock(_state->mutex);
        return _state->ready.size();
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable arrived;
        std::deque<std::future<T>> ready;
    };

    std::future<T> take(std::unique_lock<std::mutex>&) {
        std::future<T> next = std::move(_state->ready.front());
        _state->ready.pop_front();
        return next;
    }

    std::shared_ptr<State> _state;
};

}  // namespace orvanta
