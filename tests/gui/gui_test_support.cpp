#include "gui_test_support.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/window.h>

namespace orvanta::testing {

namespace {
void pump_once() {
    wxTheApp->ProcessPendingEvents();
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
}
}  // namespace

bool pump_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        pump_once();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void pump_for(std::chrono::milliseconds duration) {
    pump_until([] { return false; }, duration);
}

std::string save_screenshot(wxWindow* window, const std::string& name) {
    pump_for(std::chrono::milliseconds(300));
    window->Update();
    pump_for(std::chrono::milliseconds(50));
    const wxRect rect = window->GetScreenRect();
    const std::filesystem::path dir = std::filesystem::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    // Read the pixels from the X server itself: a wxScreenDC can hand back what
    // it saw at its first use.
    const std::string command = "import -silent -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not save the screenshot " << path;
    return path;
}

}  // namespace orvanta::testing
