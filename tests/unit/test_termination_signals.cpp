// Signals that ask the program to end, raised at the test process itself: each
// reaches the handler on the user-interface thread (a console application's
// event queue, pumped by the test), an ignored one stays ignored, and the
// previous handlers are back once the object is gone.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "utils/termination_signals.h"

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// What the handler in place before ours saw: a signal handler may only store
// into lock-free atomics, so the last signal and a count.
std::atomic<int> before_last{0};
std::atomic<int> before_count{0};
extern "C" void previous_handler(int signal) {
    before_last = signal;
    ++before_count;
}

bool pump_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

}  // namespace

TEST(TerminationSignals, EachSignalReachesTheHandlerOnTheUserInterfaceThreadAndThePreviousOnesComeBack) {
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    struct sigaction previous {};
    previous.sa_handler = previous_handler;
    sigemptyset(&previous.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &previous, nullptr), 0);
    ASSERT_EQ(::sigaction(SIGINT, &previous, nullptr), 0);
    std::signal(SIGHUP, SIG_IGN);  // as under nohup
    {
        std::vector<int> seen;
        bool on_ui_thread = true;
        const std::thread::id ui_thread = std::this_thread::get_id();
        TerminationSignals signals([&](int signal) {
            seen.push_back(signal);
            on_ui_thread = on_ui_thread && std::this_thread::get_id() == ui_thread;
        });
        ASSERT_TRUE(signals.installed());
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ASSERT_EQ(std::raise(SIGINT), 0);
        ASSERT_EQ(std::raise(SIGHUP), 0);
        ASSERT_TRUE(pump_until([&] { return seen.size() >= 2; }));
        std::this_thread::sleep_for(50ms);
        wxAppConsole::GetInstance()->ProcessPendingEvents();
        EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT}));
        EXPECT_TRUE(on_ui_thread);
        EXPECT_EQ(before_count, 0);
        EXPECT_EQ(TerminationSignals::name_of(SIGTERM), "SIGTERM");
        EXPECT_EQ(TerminationSignals::name_of(SIGINT), "SIGINT");
    }
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(before_count, 1);
    EXPECT_EQ(before_last, SIGTERM);
    struct sigaction hangup {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &hangup), 0);
    EXPECT_EQ(hangup.sa_handler, SIG_IGN);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}
