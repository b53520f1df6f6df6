// The photo area inside the main window, scanned from a real folder: the single
// view and the grid in the dark and the light theme, with selected, rejected,
// flagged and pending photos, some checked boxes and the current photo's ring. The screenshots land in
// build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/settings.h>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "scanned_window.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "view_test_support.h"
#include "grid_screenshot.h"
#include "widgets/grid_geometry.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Colours are compared as #rrggbb, so that a failure shows them.
std::string colour_hex(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

// The status frame shows in the cell's corner, outside the thumbnail; a checked
// box is green inside a white rim with a white tick, an unchecked one plain.
void expect_frames_and_boxes(const GridScreenshot& shot, GridPanel* grid, const ThemeSettings& colours,
                             const std::vector<const char*>& status_of_photo, const std::set<int>& checked) {
    const GridGeometry geometry(grid->thumbnail_size, grid->padding);
    const wxColour box_face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for (int i = 0; i < static_cast<int>(status_of_photo.size()); ++i) {
        SCOPED_TRACE("photo " + std::to_string(i));
        const wxPoint cell = geometry.cell_origin(i, grid->cols());
        const wxColour& frame = colours.at(status_of_photo[static_cast<std::size_t>(i)]);
        for (const wxPoint corner : {cell + wxPoint(1, 1), cell + wxPoint(1, grid->cell_size - 2),
                                     cell + wxPoint(grid->cell_size - 2, grid->cell_size - 2)}) {
            EXPECT_EQ(colour_hex(shot.at(corner)), colour_hex(frame)) << status_of_photo[static_cast<std::size_t>(i)] << " frame";
        }

        const wxRect box = geometry.check_box(i, grid->cols());
        wxRect inside = box;
        inside.Deflate(3);
        // The box's left edge, half a pixel either side of the line.
        const wxRect edge(box.x - 1, box.y + 8, 3, 16);
        if (checked.contains(i)) {
            EXPECT_EQ(colour_hex(shot.at(inside.GetTopLeft())), colour_hex(colours.at("green"))) << "a checked box is green";
            EXPECT_GE(shot.count(edge, *wxWHITE), 16) << "inside a white rim";
            EXPECT_GT(shot.count(inside, colours.at("green"), true), 15) << "and ticked";
        } else {
            EXPECT_EQ(colour_hex(shot.at(inside.GetTopLeft())), colour_hex(box_face)) << "an unchecked box is plain";
            EXPECT_GE(shot.count(edge, *wxBLACK), 16) << "with a black edge";
            EXPECT_EQ(shot.count(inside, box_face, true), 0) << "and nothing in it";
        }
    }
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
    auto* window = open_window_on_folder(dialogs, folder, 12);
    PhotoManager& photos = window->photo_list();
    ASSERT_TRUE(photos.photo_bitmap().IsOk());

    const PhotoList list = photos.viewable_photos();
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
    for (int i : {0, 1, 4, 9}) grid->toggle_check(list[static_cast<std::size_t>(i)]);
    // The current photo, ringed: the flagged one, two steps on.
    AppEvents::photo_next();
    AppEvents::photo_next();
    ASSERT_EQ(photos.current_index(), 2);
    grid->Refresh();
    ASSERT_TRUE(pump_until([&] { return grid->loader().cache().size() == 12; }, 20s));
    std::vector<const char*> status_of_photo(12, "bg");
    for (int i : {0, 3}) status_of_photo[static_cast<std::size_t>(i)] = "green";
    for (int i : {1, 6}) status_of_photo[static_cast<std::size_t>(i)] = "red";
    for (int i : {2, 8}) status_of_photo[static_cast<std::size_t>(i)] = "amber";
    for (const char* theme : {"dark", "light"}) {
        SCOPED_TRACE(theme);
        use_theme(window, theme);
        const GridScreenshot shot(save_screenshot(window, std::string("views_grid_") + theme), window, grid);
        ASSERT_TRUE(shot.ok());
        expect_frames_and_boxes(shot, grid, get_theme_settings(theme), status_of_photo, {0, 1, 4, 9});
    }
    EXPECT_EQ(grid->checked_count(), 4u);

    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
