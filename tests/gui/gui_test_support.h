#pragma once
// Helpers for GUI tests: pump the event loop until a condition holds, and save
// screenshots under build/screenshots/.

#include <chrono>
#include <functional>
#include <string>

class wxWindow;

namespace orvanta::testing {

// Processes pending events until `condition` is true or `timeout` passes.
// Returns the condition's last value.
bool pump_until(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

// Processes pending events for about `duration`.
void pump_for(std::chrono::milliseconds duration);

// Saves the screen area of a top-level window as a PNG; returns the file path.
std::string save_screenshot(wxWindow* window, const std::string& name);

}  // namespace orvanta::testing
