// The kinds of photo that cameras and phones write, in the main window: a folder
// with RAWs (one turned, one without a preview, one damaged), HEIC, AVIF, WebP
// and TIFF. The single view shows a RAW through its embedded preview and the grid
// shows every kind upright, in the dark and the light theme. The screenshots land
// in build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "grid_screenshot.h"
#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "view_test_support.h"
#include "widgets/grid_geometry.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// The clearly dominant colour of a pixel of the quadrants picture: R, G, B, W, or '?'.
char colour_of(const wxColour& c) {
    const int r = c.Red(), g = c.Green(), b = c.Blue();
    if (std::min({r, g, b}) >= 200) return 'W';
    auto dominates = [](int x, int o1, int o2) { return x >= 100 && x >= 2 * o1 && x >= 2 * o2; };
    if (dominates(r, g, b)) return 'R';
    if (dominates(g, r, b)) return 'G';
    if (dominates(b, r, g)) return 'B';
    return '?';
}

struct Shown {
    const char* name;     // in the scanned folder
    const char* fixture;  // below the test data
    std::string upright;  // the quadrants' colours on screen, or "" for a photo that is not the quadrants
    wxSize thumbnail;     // drawn from the cell's thumbnail corner
};

}  // namespace

TEST(PhotoKinds, RawHeicAndTheOthersInTheSingleViewAndTheGrid) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    const std::vector<Shown> shown = {
        {"a_cat.dng", "raw/cat.dng", "", {160, 106}},
        {"b_turned.dng", "raw/orientation_6.dng", "BRWG", {80, 160}},
        {"c_no_preview.DNG", "raw/no_preview.dng", "RGBW", {128, 64}},
        {"d_phone.heic", "formats/quadrants.heic", "RGBW", {64, 32}},
        {"e_phone.avif", "formats/quadrants.avif", "RGBW", {64, 32}},
        {"f_web.webp", "formats/quadrants.webp", "RGBW", {64, 32}},
        {"g_scan.tif", "formats/quadrants.tif", "RGBW", {64, 32}},
        {"h_damaged.nef", "raw/random.nef", "", {160, 160}},
        {"i_astronaut.png", "astronaut.png", "", {160, 160}},
    };
    const std::filesystem::path folder = home.path() / "photos";
    std::filesystem::create_directories(folder);
    for (const Shown& photo : shown) {
        const std::filesystem::path source = test_photo(photo.fixture);
        ASSERT_TRUE(std::filesystem::exists(source)) << source << " is missing: run scripts/setup";
        std::filesystem::create_symlink(source, folder / photo.name);
    }
    const int count = static_cast<int>(shown.size());
    auto* window = open_window_on_folder(dialogs, folder, count);
    PhotoManager& photos = window->photo_list();
    ASSERT_TRUE(photos.photo_bitmap().IsOk());
    // The cat's preview at its own size: the RAW's sensor developed at half size would be 225 x 150.
    EXPECT_EQ(photos.current_photo_size(), wxSize(451, 300));
    PhotoPanel* panel = window->photo_panel;
    for (const char* theme : {"dark", "light"}) {
        use_theme(window, theme);
        save_screenshot(window, std::string("kinds_single_raw_") + theme);
    }

    AppEvents::view_grid_toggle({true});
    GridPanel* grid = panel->grid_panel;
    ASSERT_TRUE(pump_until([&] { return grid->IsShown() && static_cast<int>(grid->photos().size()) == count; }));
    grid->Refresh();
    ASSERT_TRUE(pump_until([&] { return static_cast<int>(grid->loader().cache().size()) == count; }, 20s));
    const GridGeometry geometry(grid->thumbnail_size, grid->padding);
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        use_theme(window, theme);
        const GridScreenshot shot(save_screenshot(window, std::string("kinds_grid_") + theme), window, grid);
        ASSERT_TRUE(shot.ok());
        const wxColour background = get_theme_settings(theme).at("bg");
        for (int i = 0; i < count; ++i) {
            const Shown& photo = shown[static_cast<std::size_t>(i)];
            SCOPED_TRACE(photo.name);
            const wxPoint corner = geometry.thumbnail_origin(i, grid->cols());
            const wxSize size = photo.thumbnail;
            // The thumbnail ends where its size says: the cell's background lies beyond.
            if (size.x < geometry.thumbnail_size()) {
                EXPECT_EQ(shot.at(corner + wxPoint(size.x + 2, size.y * 3 / 4)), background);
            }
            if (size.y < geometry.thumbnail_size()) {
                EXPECT_EQ(shot.at(corner + wxPoint(size.x / 2, size.y + 2)), background);
            }
            if (photo.upright.empty()) continue;
            std::string seen;
            for (auto [fx, fy] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
                seen += colour_of(shot.at(corner + wxPoint(size.x * fx / 4, size.y * fy / 4)));
            }
            EXPECT_EQ(seen, photo.upright);
        }
    }

    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
