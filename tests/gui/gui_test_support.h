#pragma once
// Helpers for GUI tests: pump the event loop until a condition holds, and save
// screenshots under build/screenshots/.

#include <chrono>
#include <functional>
#include <string>

class wxWindow;
class wxRect;
class wxPoint;

namespace orvanta::testing {

// Processes pending events until `condition` is true or `timeout` passes.
// Returns the condition's last value.
bool pump_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Processes pending events for about `duration`.
void pump_for(std::chrono::milliseconds duration);

// Saves the screen area of a top-level window as a PNG; returns the file path.
std::string save_screenshot(wxWindow* window, const std::string& name);

// Saves an area of the screen (in screen coordinates) as a PNG; returns the path.
std::string save_screen_area(const wxRect& area, const std::string& name);

// Moves the pointer to `at` (screen coordinates) and waits up to about five
// seconds for a tooltip to show below it; tells whether one did. The pointer is
// first parked at `away`, where it must bring up nothing.
bool tooltip_shows_at(const wxPoint& at, const wxPoint& away);

}  // namespace orvanta::testing
