#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "utils/thread_pool.h"

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// A gate that tasks wait at until the test opens it.
class Gate {
public:
    void open() { _promise.set_value(); }
    void wait() const { _opened.wait(); }

private:
    std::promise<void> _promise;
    std::shared_future<void> _opened = _promise.get_future().share();
};

bool is_dropped(std::future<int>& result) {
    try {
        result.get();
    } catch (const std::future_error& e) {
        return e.code() == std::future_errc::broken_promise;
    }
    return false;
}

}  // namespace

TEST(ThreadPool, CancelDropsOnlyTasksThatHaveNotStarted) {
    ThreadPool pool(1);
    Gate gate;
    std::latch started(1);
    std::atomic<bool> queued_ran{false};
    TaskHandle running = pool.submit([&] {
        started.count_down();
        gate.wait();
    });
    TaskHandle queued = pool.submit([&] { queued_ran = true; });
    started.wait();
    EXPECT_FALSE(running.cancel()) << "a running task cannot be dropped";
    EXPECT_TRUE(queued.cancel());
    EXPECT_FALSE(queued.cancel()) << "dropped once";
    EXPECT_FALSE(TaskHandle().cancel());
    gate.open();
    pool.shutdown(true);
    EXPECT_FALSE(queued_ran);
}

TEST(ThreadPool, ShutdownWithoutWaitingReturnsAtOnceAndDropsTheQueue) {
    Gate gate;
    std::latch started(1);
    std::promise<void> finished;
    std::atomic<int> queued_runs{0};
    CompletionQueue<int> done;
    {
        ThreadPool pool(1);
        pool.submit([&] {
            started.count_down();
            gate.wait();
            finished.set_value();
        });
        for (int i = 0; i < 5; ++i) pool.submit_to(done, [&] { return ++queued_runs; });
        started.wait();
        pool.shutdown(false);  // would hang here if it waited: the task is held at the gate
        EXPECT_EQ(done.size(), 5u) << "queued tasks are reported as dropped at once";
        EXPECT_TRUE(pool.submit_to(done, [] { return 1; }).cancel() == false);
    }  // the pool object goes while its task still runs
    gate.open();
    EXPECT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(done.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        auto result = done.pop();
        EXPECT_TRUE(is_dropped(result));
    }
    EXPECT_EQ(queued_runs, 0);
}

// The tasks are held at a gate until the shutdown has begun (it has dropped the
// queued task); the shutdown must then still be waiting, and what it saw on its
// way out is that both tasks had finished.
TEST(ThreadPool, ShutdownWithWaitingLetsRunningTasksFinish) {
    ThreadPool pool(2);
    Gate gate;
    std::latch started(2);
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
        pool.submit([&] {
            started.count_down();
            gate.wait();
            ++finished;
        });
    }
    auto late = pool.submit_for_result([] { return 7; });
    started.wait();
    // Both workers are busy, so the third task is still queued when the pool shuts down.
    std::atomic<int> finished_when_returned{-1};
    auto shutdown = std::async(std::launch::async, [&] {
        pool.shutdown(true);
        finished_when_returned = finished.load();
    });
    ASSERT_EQ(late.result.wait_for(10s), std::future_status::ready) << "the shutdown drops the queued task";
    // A correct shutdown cannot return here at all (the tasks are held); a broken
    // one that does not wait returns at once and is caught either here or below.
    EXPECT_EQ(shutdown.wait_for(100ms), std::future_status::timeout) << "returned while tasks still ran";
    gate.open();
    ASSERT_EQ(shutdown.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(finished_when_returned, 2) << "returned before the running tasks finished";
    // Read only once the shutdown thread is done with the task: the exception in
    // the result is reference-counted inside libstdc++, where TSan cannot see it.
    EXPECT_TRUE(is_dropped(late.result));
    pool.shutdown(true);  // a second call changes nothing
}

TEST(ThreadPool, ValuesAndErrorsComeBackAndWorkersSurviveThrowingTasks) {
    ThreadPool pool(1);
    auto answer = pool.submit_for_result([] { return 42; });
    auto failure = pool.submit_for_result([]() -> int { throw std::runtime_error("bad photo"); });
    pool.submit([] { throw std::runtime_error("a plain task fails"); });
    auto after = pool.submit_for_result([] { return std::string("still working"); });
    EXPECT_EQ(answer.result.get(), 42);
    EXPECT_THROW(failure.result.get(), std::runtime_error);
    EXPECT_EQ(after.result.get(), "still working");
}

TEST(ThreadPool, CompletionQueueGivesResultsInTheOrderTasksFinish) {
    ThreadPool pool(2);
    CompletionQueue<int> done;
    Gate gate;
    pool.submit_to(done, [&] {
        gate.wait();
        return 1;
    });
    pool.submit_to(done, [] { return 2; });
    EXPECT_EQ(done.pop().get(), 2);
    EXPECT_FALSE(done.pop_for(20ms).has_value());
    gate.open();
    auto first = done.pop_for(10s);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->get(), 1);
}

TEST(ThreadPool, ManyThreadsSubmittingAndCancellingAccountForEveryTask) {
    constexpr int producers = 4;
    constexpr int per_producer = 2000;
    ThreadPool pool(8);
    CompletionQueue<int> done;
    std::atomic<int> ran{0};
    std::atomic<int> cancelled{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&, p] {
            std::vector<TaskHandle> handles;
            for (int i = 0; i < per_producer; ++i) {
                handles.push_back(pool.submit_to(done, [&, i] {
                    ++ran;
                    return i;
                }));
                // Cancel every other task a little later, racing with the workers.
                if (i % 2 == 1 && handles[i - 1].cancel()) ++cancelled;
            }
            if (p == 0) {
                for (auto& h : handles) cancelled += h.cancel() ? 1 : 0;
            }
        });
    }
    for (auto& t : threads) t.join();
    int values = 0, dropped = 0;
    for (int i = 0; i < producers * per_producer; ++i) {
        auto result = done.pop_for(30s);
        ASSERT_TRUE(result.has_value()) << "completion " << i << " never came";
        if (is_dropped(*result)) {
            ++dropped;
        } else {
            ++values;
        }
    }
    EXPECT_EQ(done.size(), 0u);
    EXPECT_EQ(dropped, cancelled.load());
    EXPECT_EQ(values, ran.load());
    EXPECT_EQ(values + dropped, producers * per_producer);
}
