// The photo area inside the main window, scanned from a real folder: the single
// view and the grid in the dark and the light theme, with selected, rejected,
// flagged and pending photos, some checked boxes and the current photo's ring. The screenshots land in
// build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>

#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "view_test_support.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

void use_theme(MainWindow* window, const char* theme) {
    window->settings().set_theme(theme);
    AppEvents::theme_changed({theme});
    pump_for(100ms);
}

}  // namespace

TEST(ViewScreenshots, SingleViewAndGridInBothThemes) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    const std::filesystem::path folder = home.path() / "photos";
    std::filesystem::create_directories(folder);
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png", "hubble_deep_field.jpg", "rocket.jpg",
                             "motorcycle_left.png", "camera.png", "horse.png", "retina.jpg", "coins.png",
                             "images/orientation_6.jpg", "truncated.jpg"}) {
        const std::filesystem::path source = test_photo(name);
        ASSERT_TRUE(std::filesystem::exists(source)) << source << " is missing: run scripts/setup";
        std::filesystem::create_symlink(source, folder / source.filename());
    }
    auto* window = new MainWindow(dialogs, test_eye_check());
    window->Show();
    pump_until([&] { return window->IsMaximized(); });
    PhotoManager& photos = window->photo_list();
    int loaded = 0;
    EventSubscriptions watch;
    watch += AppEventSubscriptions::photo_loaded([&](const NoPayload&) { ++loaded; });
    AppEvents::project_set_source({folder.string()});
    ASSERT_TRUE(pump_until([&] { return photos.n_viewable_photos == 12 && loaded > 0; }, 10s));
    ASSERT_TRUE(photos.photo_bitmap.IsOk());

    const PhotoList list = photos.viewable_photos;
    ProjectManager& project = window->project();
    project.add_active_album_photo(list[0]);
    project.add_active_album_photo(list[3]);
    project.add_rejected_photo(list[1]);
    project.add_rejected_photo(list[6]);
    project.add_to_list("review_required", list[2]);
    project.add_to_list("review_required", list[8]);
    AppEvents::photo_status_changed();

    PhotoPanel* panel = window->photo_panel;
    for (const char* theme : {"dark", "light"}) {
        use_theme(window, theme);
        EXPECT_EQ(panel->GetBackgroundColour(), get_theme_settings(theme).at("bg"));
        save_screenshot(window, std::string("views_single_") + theme);
    }

    AppEvents::view_grid_toggle({true});
    GridPanel* grid = panel->grid_panel;
    ASSERT_TRUE(pump_until([&] { return grid->IsShown() && grid->photos().size() == 12; }));
    for (int i : {0, 1, 4, 9}) grid->selection_manager.toggle(list[static_cast<std::size_t>(i)]);
    // The current photo, ringed: the flagged one, two steps on.
    AppEvents::photo_next();
    AppEvents::photo_next();
    ASSERT_EQ(photos.current_index, 2);
    grid->Refresh();
    ASSERT_TRUE(pump_until([&] { return grid->loader().cache().size() == 12; }, 20s));
    for (const char* theme : {"dark", "light"}) {
        use_theme(window, theme);
        save_screenshot(window, std::string("views_grid_") + theme);
    }
    EXPECT_EQ(grid->selection_manager.size(), 4u);

    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
