#pragma once
// A real main window shown on screen, and a copy of it held at FIFOs (one per
// copy thread) until the test lets it go: what tests of closing during a copy
// start from.

#include <gtest/gtest.h>

#include <filesystem>

#include "../unit/fifo_gate.h"
#include "app/main_window.h"
#include "copying/copy_manager.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "test_eye_check.h"

namespace orvanta::testing {

// A new main window, shown and settled; null (with a test failure) when it never showed.
inline MainWindow* shown_main_window(DialogService& dialogs) {
    using namespace std::chrono_literals;
    auto* window = new MainWindow(dialogs, test_eye_check());
    window->Show();
    if (!pump_until([&] { return window->IsShownOnScreen() && window->IsMaximized(); })) {
        ADD_FAILURE() << "the main window did not show";
    }
    pump_for(300ms);
    return window;
}

// Sets the window's folders below `home` and selects into "Default" one FIFO of
// `gate` per copy thread, which hold the copy until released. Returns them.
inline PhotoList select_held_photos(MainWindow& window, const std::filesystem::path& home, FifoGate& gate) {
    const std::filesystem::path source = home / "photos";
    std::filesystem::create_directories(source);
    window.project().set_source_directory(source.string());
    window.project().set_destination_directory((home / "dest").string());
    PhotoList held;
    for (std::size_t i = 0; i < CopyManager::pool_size(); ++i)
        held.push_back(gate.add((source / ("held" + std::to_string(i))).string()));
    window.project().add_selected_photos_2_album("Default", held);
    return held;
}

}  // namespace orvanta::testing
