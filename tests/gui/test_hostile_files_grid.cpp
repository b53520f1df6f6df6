// The main window on a folder where hostile files carry photos' names among
// real photos: a FIFO named b.jpg, a JPEG whose header declares 30000 x 30000,
// and one whose camera thumbnail declares 65375 x 57519. The grid fills every
// cell: the first two as the broken-photo tile, the third with its own small
// picture. The screenshots land in build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "../unit/fifo_gate.h"
#include "../unit/jpeg_bytes.h"
#include "../unit/test_support.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "grid_screenshot.h"
#include "gui_test_support.h"
#include "imaging/broken_photo_tile.h"
#include "live_window_fixture.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "widgets/grid_geometry.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

TEST(HostileFilesGrid, AFifoAndTwoBombsShowAsTilesBesideTheRealPhotos) {
    EventBus::instance().clear();
    TempHome home;
    FifoGate gate;  // outlives the window: frees a reader that would wait on the FIFO
    FakeDialogs dialogs;
    const fs::path folder = home.path() / "photos";
    fs::create_directories(folder);
    for (const auto& [name, fixture] : {std::pair{"a_astronaut.png", "astronaut.png"},
                                        {"c_coffee.png", "coffee.png"},
                                        {"f_chelsea.png", "chelsea.png"},
                                        {"g_camera.jpg", "formats/exif_thumbnail.jpg"}}) {
        const fs::path source = std::string(ORVANTA_TEST_DATA) + "/" + fixture;
        ASSERT_TRUE(fs::exists(source)) << source << " is missing: run scripts/setup";
        fs::create_symlink(source, folder / name);
    }
    gate.add((folder / "b.jpg").string());
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", cv::imread(std::string(ORVANTA_TEST_DATA) + "/astronaut.png"), jpeg,
                 {cv::IMWRITE_JPEG_QUALITY, 90});
    write_bytes(folder / "d_giant.jpg",
                jpeg_bytes::declaring(std::string(jpeg.begin(), jpeg.end()), 30000, 30000));
    write_bytes(folder / "e_thumbnail_bomb.jpg", jpeg_bytes::exif_thumbnail_bomb());
    const int count = 7;

    auto* window = open_window_on_folder(dialogs, folder, count);
    AppEvents::view_grid_toggle({true});
    GridPanel* grid = window->photo_panel->grid_panel;
    ASSERT_TRUE(
        pump_until([&] { return grid->IsShown() && static_cast<int>(grid->photos().size()) == count; }));
    grid->Refresh();
    const bool filled =
        pump_until([&] { return static_cast<int>(grid->loader().cache().size()) == count; }, 30s);
    if (!filled) gate.release();
    ASSERT_TRUE(filled) << "a cell's load still waits";

    const GridGeometry geometry(grid->thumbnail_size, grid->padding);
    const wxColour tile(BROKEN_TILE_GREY, BROKEN_TILE_GREY, BROKEN_TILE_GREY);
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        use_theme(window, theme);
        const GridScreenshot shot(save_screenshot(window, std::string("hostile_files_grid_") + theme), window,
                                  grid);
        ASSERT_TRUE(shot.ok());
        const wxColour background = get_theme_settings(theme).at("bg");
        // b.jpg and d_giant.jpg: the whole square is the tile.
        for (const int index : {1, 3}) {
            const wxPoint corner = geometry.thumbnail_origin(index, grid->cols());
            EXPECT_EQ(shot.at(corner + wxPoint(2, 2)), tile) << index;
            EXPECT_EQ(shot.at(corner + wxPoint(157, 157)), tile) << index;
        }
        // The thumbnail bomb's own picture, 64 x 48: the cell's background beyond it.
        const wxPoint corner = geometry.thumbnail_origin(4, grid->cols());
        EXPECT_NE(shot.at(corner + wxPoint(10, 10)), tile);
        EXPECT_EQ(shot.at(corner + wxPoint(70, 10)), background);
        EXPECT_EQ(shot.at(corner + wxPoint(10, 52)), background);
    }

    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
