#pragma once
// wxWidgets started once for the benchmark process, with an event loop pumped
// by hand. Needs a display (the run_*.sh scripts start one).

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace orvanta {

class WxSession {
public:
    WxSession() {
        static int argc = 1;
        static char name[] = "orvanta_bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ready = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        if (ready) _activate = std::make_unique<wxEventLoopActivator>(&_loop);
    }
    bool ready = false;

private:
    wxGUIEventLoop _loop;
    std::unique_ptr<wxEventLoopActivator> _activate;
};

inline bool wx_ready() {
    static WxSession session;
    return session.ready;
}

// Runs what is pending: posted calls, timers' events, paints.
inline void pump() {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
}

// Pumps the event loop until `done`; false after 30 seconds without it.
inline bool pump_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pump();
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

}  // namespace orvanta
