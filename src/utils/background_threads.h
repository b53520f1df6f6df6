#pragma once
// Short-lived background threads that never outlive their owner.
//
// Each start() runs one piece of work on a thread of its own; the work gets a stop
// flag to watch where it can stop early. Destroying the owner raises the flag and
// waits until the running threads have ended (at most STOP_WAIT, so that a thread
// stuck in a system call cannot hold up the close for long), so that no thread is
// still logging or posting while the program's own objects and statics go away.
//
// start() and the destructor are called on one thread (the owner's); the work
// itself runs on its new thread and must hand results back through post_to_ui.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace orvanta {

class BackgroundThreads {
public:
    using Work = std::function<void(const std::atomic<bool>& stop)>;

    BackgroundThreads() = default;
    ~BackgroundThreads();
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    void start(Work work);
    // Threads started and not yet ended.
    std::size_t running() const;

    static constexpr std::chrono::seconds STOP_WAIT{5};

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t running = 0;
        std::atomic<bool> stop{false};
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace orvanta
