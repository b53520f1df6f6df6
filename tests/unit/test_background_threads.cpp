// Background threads end before their owner is gone: a test process that exits
// while one still logs would crash at exit.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "utils/background_threads.h"

using namespace orvanta;
using namespace std::chrono_literals;

TEST(BackgroundThreads, DestructionRaisesTheStopFlagAndWaitsForTheRunningWork) {
    auto saw_stop = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<int>>(0);
    {
        BackgroundThreads threads;
        for (int i = 0; i < 3; ++i) {
            threads.start([saw_stop, finished](const std::atomic<bool>& stop) {
                while (!stop) std::this_thread::sleep_for(1ms);
                *saw_stop = true;
                std::this_thread::sleep_for(20ms);  // work after the flag is still waited for
                ++*finished;
            });
        }
        threads.start([finished](const std::atomic<bool>&) { ++*finished; });
        while (threads.running() > 3) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(*finished, 1);
    }
    EXPECT_TRUE(*saw_stop);
    EXPECT_EQ(*finished, 4);
}

TEST(BackgroundThreads, AFailingTaskStillCountsAsEnded) {
    BackgroundThreads threads;
    threads.start([](const std::atomic<bool>&) { throw std::runtime_error("broken"); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (threads.running() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(threads.running(), 0u);
}
