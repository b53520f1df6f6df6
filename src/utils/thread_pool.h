#pragma once
// A fixed set of worker threads running queued tasks in the order submitted.
//
// Every submitted task gets a TaskHandle; cancel() drops the task if no worker has
// started it yet (a running task is never interrupted: tasks that should stop early
// watch a flag of their own). The pool can shut down without waiting (queued tasks
// are dropped, running ones finish on their own and their threads end by
// themselves) or shut down and wait for the running tasks. The destructor does the
// latter unless the pool was already shut down.
//
// Results come back in two ways: submit_for_result() gives a std::future, and
// submit_to() puts the task's future into a CompletionQueue, which hands futures
// out in the order their tasks finish. A task that is dropped (cancelled or shut
// down before it ran) still reaches its queue, as a future whose get() throws
// std::future_error (broken_promise): a consumer that counts what it submitted
// always gets as many completions.
//
// Threads: submit, cancel and shutdown may be called from any thread, also from
// inside a task (but a task must not shut down its own pool with waiting). An
// exception thrown by a plain submit() task is logged and the worker carries on.
// After shutdown, submitted tasks are dropped at once.

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "utils/completion_queue.h"

namespace orvanta {

namespace detail {
struct PoolState;
struct TaskControl;

// A type-erased move-only job (std::function needs copyable callables).
struct Job {
    virtual ~Job() = default;
    virtual void run() = 0;
};
template <class F>
struct JobOf final : Job {
    explicit JobOf(F f) : fn(std::move(f)) {}
    void run() override { fn(); }
    F fn;
};
}  // namespace detail

class TaskHandle {
public:
    TaskHandle() = default;
    // True when this call dropped the task (it had not started); false when it has
    // started, finished, or was dropped before.
    bool cancel();

private:
    friend class ThreadPool;
    explicit TaskHandle(std::shared_ptr<detail::TaskControl> control) : _control(std::move(control)) {}
    std::shared_ptr<detail::TaskControl> _control;
};

template <class R>
struct SubmittedTask {
    TaskHandle handle;
    std::future<R> result;
};

class ThreadPool {
public:
    explicit ThreadPool(std::size_t thread_count);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    template <class F>
    TaskHandle submit(F task) {
        return enqueue(std::make_unique<detail::JobOf<F>>(std::move(task)));
    }

    // The task's value (or exception) arrives through the future.
    template <class F, class R = std::invoke_result_t<F&>>
    SubmittedTask<R> submit_for_result(F task) {
        std::packaged_task<R()> packaged(std::move(task));
        std::future<R> result = packaged.get_future();
        TaskHandle handle = submit(std::move(packaged));
        return {std::move(handle), std::move(result)};
    }

    // The task's future is put into `queue` when the task has finished or was dropped.
    template <class F, class R = std::invoke_result_t<F&>>
    TaskHandle submit_to(const CompletionQueue<R>& queue, F task) {
        return submit(ReportingTask<R>(std::packaged_task<R()>(std::move(task)), queue));
    }

    // Drops the queued tasks. With `wait_for_running`, returns once the running
    // tasks have finished and the threads have ended; without, returns at once.
    // Later calls do nothing.
    void shutdown(bool wait_for_running);

    std::size_t thread_count() const { return _thread_count; }

private:
    // Runs a packaged task and reports its future; if destroyed without running
    // (dropped), it reports the broken future instead.
    template <class R>
    class ReportingTask {
    public:
        ReportingTask(std::packaged_task<R()> task, CompletionQueue<R> queue)
            : _task(std::move(task)), _future(_task.get_future()), _queue(std::move(queue)) {}
        ReportingTask(ReportingTask&&) = default;
        ~ReportingTask() {
            if (!_future.valid()) return;
            _task = std::packaged_task<R()>();  // breaks the promise: the future is now ready
            _queue.push(std::move(_future));
        }
        void operator()() {
            _task();
            _queue.push(std::move(_future));
        }

    private:
        std::packaged_task<R()> _task;
        std::future<R> _future;
        CompletionQueue<R> _queue;
    };

    TaskHandle enqueue(std::unique_ptr<detail::Job> job);

    std::size_t _thread_count;
    std::shared_ptr<detail::PoolState> _state;
};

}  // namespace orvanta
