#pragma once
// A real main window, shown and maximised, whose source folder has been set and
// scanned as the Source button does, with its first photo decoded.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "test_eye_check.h"

namespace orvanta::testing {

// "<home>/photos" holding each test photo (a path below tests/data) under the
// name given with it.
inline std::filesystem::path photos_folder(const std::filesystem::path& home,
                                           const std::vector<std::pair<std::string, std::string>>& files) {
    const std::filesystem::path folder = home / "photos";
    std::filesystem::create_directories(folder);
    for (const auto& [name, fixture] : files) {
        const std::filesystem::path source = std::string(ORVANTA_TEST_DATA) + "/" + fixture;
        EXPECT_TRUE(std::filesystem::exists(source)) << source << " is missing: run scripts/setup";
        std::filesystem::copy_file(source, folder / name);
    }
    return folder;
}

// The window once `count` photos are listed and the first one is shown; a
// failure is reported, and the caller checks the photo before going on.
inline MainWindow* open_window_on_folder(FakeDialogs& dialogs, const std::filesystem::path& folder, int count) {
    auto* window = new MainWindow(dialogs, test_eye_check());
    window->Show();
    pump_until([&] { return window->IsMaximized(); });
    PhotoManager& photos = window->photo_list();
    int loaded = 0;
    EventSubscriptions watch;
    watch += AppEventSubscriptions::photo_loaded([&](const NoPayload&) { ++loaded; });
    AppEvents::project_set_source({folder.string()});
    EXPECT_TRUE(pump_until([&] { return photos.n_viewable_photos() == count && loaded > 0; },
                           std::chrono::seconds(10)))
        << folder;
    return window;
}

}  // namespace orvanta::testing
