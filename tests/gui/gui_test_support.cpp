#include "gui_test_support.h"

#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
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
    const wxRect rect = window->GetScreenRect();
    wxScreenDC screen;
    wxBitmap shot(rect.width, rect.height);
    {
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const std::filesystem::path dir = std::filesystem::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    shot.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

}  // namespace orvanta::testing
