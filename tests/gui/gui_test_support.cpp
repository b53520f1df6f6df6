/*
 * Turns the wxWidgets event loop by hand so that a test can wait for the window, and reads the
 * screen back by running the `import` command. All the waits end up in pump_until, which needs a
 * running wxTheApp and an active event loop. Saved screenshots stay on disk under the source root,
 * while the tooltip check compares short-lived captures in memory.
 */
#include "gui_test_support.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <unistd.h>

namespace orvanta::testing {

namespace {
// Idle handlers get one pass after both queues are drained; if they ask for more, it waits for the
// next turn.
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
        // A last look, so a condition that has just become true still counts. Even a zero timeout
        // gives one full turn.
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
    return save_screen_area(window->GetScreenRect(), name);
}

std::string save_screen_area(const wxRect& rect, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    // Read the pixels from the X server itself: a wxScreenDC can hand back what
    // it saw at its first use.
    const std::string command = "import -silent -window root -crop " + std::to_string(rect.width) + "x" +
                                std::to_string(rect.height) + "+" + std::to_string(rect.x) + "+" +
                                std::to_string(rect.y) + " +repage '" + path + "'";
    // The test is marked failed but goes on, and the path is returned even when no file was
    // written.
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not save the screenshot " << path;
    return path;
}

}  // namespace orvanta::testing

namespace orvanta::testing {

namespace {

// The pixels of a screen area, read from the X server.
wxImage grab_screen(const wxRect& area) {
    // The process id keeps test programs running at the same time from overwriting each other's
    // capture.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("orvanta_grab_" + std::to_string(::getpid()) + ".png"))
            .string();
    const std::string command = "import -silent -window root -crop " + std::to_string(area.width) + "x" +
                                std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                                std::to_string(area.y) + " +repage '" + path + "'";
    if (std::system(command.c_str()) != 0) return wxImage();
    wxImage image(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    std::filesystem::remove(path);
    return image;
}

int differing_pixels(const wxImage& a, const wxImage& b) {
    // A failed grab counts as no difference, so it cannot pass for a tooltip.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 0;
    int count = 0;
    const unsigned char* p = a.GetData();
    const unsigned char* q = b.GetData();
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i, p += 3, q += 3) {
        // Channel differences are summed: 20+20+20 is 60 and ignored, 21+20+20 is counted.
        if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60) ++count;
    }
    return count;
}

}  // namespace

bool tooltip_shows_at(const wxPoint& at, const wxPoint& away) {
    // GTK puts a tooltip just below the pointer, shifted sideways to fit the screen.
    const wxRect below = wxRect(at.x - 150, at.y + 10, 300, 40).Intersect(wxRect(wxGetDisplaySize()));
    wxUIActionSimulator pointer;
    pointer.MouseMove(away);
    // Lets an earlier tooltip disappear before the reference capture is taken.
    pump_for(std::chrono::milliseconds(600));
    const wxImage before = grab_screen(below);
    pointer.MouseMove(at);
    for (int tries = 0; tries < 20; ++tries) {
        pump_for(std::chrono::milliseconds(250));
        // The strip holds at most 300 x 40 = 12000 pixels, so over 2.5% of them must change.
        if (differing_pixels(before, grab_screen(below)) > 300) return true;
    }
    return false;
}

}  // namespace orvanta::testing
