// The thumbnail grid under Xvfb: layout in a real window, clicks, status
// colours, the current photo's ring and its staying in view, loads that follow
// the view, the context menu's commands and teardown.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include "imaging/broken_photo_tile.h"
#include "view_test_support.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
using Topics = std::vector<std::string>;

namespace {

class GridPanelTest : public ::testing::Test {
protected:
    explicit GridPanelTest(wxSize client = {1600, 1000}) : view(client) {}

    // Shows `list` in the grid and waits until every thumbnail in view is loaded.
    void show_in_grid(const PhotoList& list) {
        view.show_photos(list);
        view.set_grid(true);
        ASSERT_TRUE(pump_until([&] { return grid()->photos().size() == list.size(); }));
        wait_for_loads();
    }
    void wait_for_loads() {
        grid()->Refresh();
        grid()->Update();
        ASSERT_TRUE(pump_until([&] { return grid()->loader().cache().requests_in_flight() == 0; }, 30s));
        pump_for(50ms);
    }
    GridPanel* grid() { return view.grid(); }
    wxPoint on_screen(wxPoint virtual_point) {
        return grid()->ClientToScreen(grid()->CalcScrolledPosition(virtual_point));
    }
    void click(wxPoint virtual_point, bool twice = false) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(on_screen(virtual_point));
        pump_for(50ms);
        if (twice) {
            mouse.MouseDblClick();
        } else {
            mouse.MouseClick();
        }
        pump_for(300ms);
    }

    ViewHarness view;
    ViewTopicRecorder recorder;
    const GridGeometry geometry;
};

PhotoList seven_photos() {
    PhotoList list;
    for (const char* name : {"astronaut.png", "coffee.png", "chelsea.png", "hubble_deep_field.jpg", "rocket.jpg",
                             "camera.png", "horse.png"}) {
        list.push_back(test_photo(name));
    }
    return list;
}

class NarrowGridTest : public GridPanelTest {
protected:
    NarrowGridTest() : GridPanelTest({3 * 170 + 10, 900}) {}
};

// Three columns, about two rows in view.
class ShortGridTest : public GridPanelTest {
protected:
    ShortGridTest() : GridPanelTest({3 * 170 + 10, 400}) {}
};

}  // namespace

TEST_F(NarrowGridTest, SevenPhotosInThreeColumnsMakeThreeRowsAndClicksHitOnlyPhotos) {
    show_in_grid(seven_photos());
    EXPECT_EQ(grid()->cols(), 3);
    EXPECT_EQ(grid()->rows(), 3);

    const PhotoList& photos = grid()->photos();
    const wxRect box = geometry.check_box(4, 3);
    click(box.GetTopLeft() + wxPoint(10, 10));
    EXPECT_TRUE(grid()->is_checked(photos[4]));
    click({box.x - 40, box.y + 60});  // in the cell, outside the box
    EXPECT_EQ(grid()->checked_count(), 1u);

    click({515, 20}, true);  // right of the last column: index 3 exists, but nothing is hit
    click({200, 360}, true);  // below the last photo, in the last row
    EXPECT_TRUE(recorder.topics.empty());

    click({250, 250}, true);
    EXPECT_EQ(recorder.topics, (Topics{"open:4"}));
    // A double click on a box toggles it once and opens the photo.
    click(geometry.check_box(6, 3).GetTopLeft() + wxPoint(5, 5), true);
    EXPECT_EQ(recorder.topics, (Topics{"open:4", "open:6"}));
    EXPECT_TRUE(grid()->is_checked(photos[6]));
}

TEST_F(NarrowGridTest, ANarrowWindowKeepsOneColumnAndALargeOneGrowsTheCache) {
    view.show_photos(seven_photos());
    view.set_grid(true);
    grid()->SetSize(100, 900);
    pump_for(50ms);
    EXPECT_EQ(grid()->cols(), 1);
    EXPECT_EQ(grid()->rows(), 7);
    EXPECT_EQ(grid()->loader().cache().capacity(), 201u);
    // 17 columns, and up to 14 rows in view at once: 238 cells, twice that cached.
    grid()->SetSize(2900, 2200);
    pump_for(50ms);
    EXPECT_EQ(grid()->cols(), 17);
    EXPECT_EQ(grid()->loader().cache().capacity(), 476u);
}

TEST_F(GridPanelTest, CellsShowTheirStatusThumbnailAndCheckBox) {
    orvanta::testing::TempHome scratch;
    const std::string broken = (scratch.path() / "broken.jpg").string();
    std::ofstream(broken) << "not a photo";
    PhotoList list = seven_photos();
    list.push_back(broken);
    const std::string& active = view.project.active_album();
    view.project.add_selected_photo_2_album(active, list[0]);
    view.project.add_rejected_photo(list[1]);
    view.project.add_to_list("review_required", list[2]);
    view.project.add_rejected_photo(list[3]);
    view.project.add_to_list("review_required", list[3]);
    show_in_grid(list);
    // In an album and also flagged: still drawn as selected.
    view.project.add_to_list("review_required", list[0]);
    grid()->toggle_check(list[5]);

    for (const char* theme : {"dark", "light"}) {
        view.app_config.set_theme(theme);
        AppEvents::theme_changed({theme});
        const ThemeSettings& colours = get_theme_settings(theme);
        const wxImage image = render(grid());
        // The left edge of each frame, beside the thumbnail.
        auto frame_of = [&](int i) {
            return pixel(image, geometry.cell_origin(i, grid()->cols()).x + 2, 90);
        };
        EXPECT_EQ(frame_of(0), colours.at("green")) << theme;
        EXPECT_EQ(frame_of(1), colours.at("red")) << theme;
        EXPECT_EQ(frame_of(2), colours.at("amber")) << theme;
        EXPECT_EQ(frame_of(3), colours.at("red")) << theme << ": rejected wins over review";
        EXPECT_EQ(frame_of(4), colours.at("bg")) << theme << ": pending shows no frame";
        EXPECT_EQ(pixel(image, 8, 500), colours.at("bg")) << theme << ": the background below";

        const wxPoint broken_thumb = geometry.thumbnail_origin(7, grid()->cols());
        // A damaged photo: the neutral broken-photo tile, no decision colour.
        const wxColour tile(BROKEN_TILE_GREY, BROKEN_TILE_GREY, BROKEN_TILE_GREY);
        EXPECT_EQ(pixel(image, broken_thumb.x + 4, broken_thumb.y + 4), tile) << theme;
        EXPECT_NE(tile, colours.at("red")) << theme;
        const wxRect checked = geometry.check_box(5, grid()->cols());
        const wxRect unchecked = geometry.check_box(4, grid()->cols());
        EXPECT_EQ(pixel(image, checked.x + 3, checked.y + 28), colours.at("green")) << theme;
        EXPECT_EQ(pixel(image, unchecked.x + 3, unchecked.y + 28),
                  wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)) << theme;
    }
    // A decision made meanwhile shows at once: the change notice reaches the grid.
    AppEvents::edit_reject_checked({PhotoList{list[4]}});
    EXPECT_EQ(pixel(render(grid()), geometry.cell_origin(4, grid()->cols()).x + 2, 90),
              get_theme_settings("light").at("red"));

    // The astronaut (512 x 512) fills its square: a thumbnail, not the placeholder.
    const wxImage image = render(grid());
    const wxPoint thumb = geometry.thumbnail_origin(0, grid()->cols());
    EXPECT_NE(pixel(image, thumb.x + 80, thumb.y + 80), wxColour(50, 50, 50));
    EXPECT_NE(pixel(image, thumb.x + 80, thumb.y + 80), wxColour(200, 200, 200));
}

// The keys act on the current photo: the grid rings it, in both themes, with its
// status frame still showing, and each step keeps its whole cell in view.
TEST_F(ShortGridTest, TheCurrentPhotoIsRingedAndEachStepKeepsItInView) {
    TempHome scratch;
    const PhotoList list = linked_photos(scratch.path() / "photos", test_photo("astronaut.png"), 30);
    view.project.add_rejected_photo(list[0]);
    show_in_grid(list);
    ASSERT_EQ(view.photos.current_index(), 0);
    auto client = [&](wxPoint virtual_point) { return grid()->CalcScrolledPosition(virtual_point); };

    for (const char* theme : {"dark", "light"}) {
        view.app_config.set_theme(theme);
        AppEvents::theme_changed({theme});
        const ThemeSettings& colours = get_theme_settings(theme);
        const wxImage image = render(grid());
        const wxPoint ringed = client(geometry.thumbnail_origin(0, grid()->cols()));
        const int y = ringed.y + 80;
        const int line = GridPanel::RING_LINE;
        for (int x = 0; x < line; ++x) EXPECT_EQ(pixel(image, ringed.x + x, y), colours.at("fg")) << theme;
        for (int x = line; x < line + GridPanel::RING_BAND; ++x)
            EXPECT_EQ(pixel(image, ringed.x + x, y), colours.at("btn_primary")) << theme << ": the band";
        EXPECT_EQ(pixel(image, ringed.x + line + GridPanel::RING_BAND, y), colours.at("fg")) << theme;
        EXPECT_EQ(pixel(image, client(geometry.cell_origin(0, grid()->cols())).x + 2, y), colours.at("red"))
            << theme << ": the status frame still shows";
        const wxPoint other = client(geometry.thumbnail_origin(1, grid()->cols()));
        EXPECT_NE(pixel(image, other.x + GridPanel::RING_LINE, other.y + 80), colours.at("btn_primary"))
            << theme;
    }

    auto whole_cell_in_view = [&](int index) {
        const wxPoint top = client(geometry.cell_origin(index, grid()->cols()));
        return top.y >= 0 && top.y + grid()->cell_size <= grid()->GetClientSize().y;
    };
    for (int i = 1; i <= 20; ++i) {
        AppEvents::photo_next();
        ASSERT_TRUE(pump_until([&] { return view.photos.current_index() == i && whole_cell_in_view(i); }))
            << i;
    }
    EXPECT_GT(grid()->GetViewStart().y, 0);
    const wxPoint ringed = client(geometry.thumbnail_origin(20, grid()->cols()));
    EXPECT_EQ(pixel(render(grid()), ringed.x + GridPanel::RING_LINE, ringed.y + 80),
              get_theme_settings("light").at("btn_primary"));
    for (int i = 19; i >= 0; --i) {
        AppEvents::photo_prev();
        ASSERT_TRUE(pump_until([&] { return view.photos.current_index() == i && whole_cell_in_view(i); }))
            << i;
    }
    EXPECT_EQ(grid()->GetViewStart().y, 0);
}

TEST_F(GridPanelTest, LoadsFollowTheViewAndScrollingAwayDropsThem) {
    const std::string slow = test_photo("views/slow_20mp.png");
    ASSERT_TRUE(std::filesystem::exists(slow)) << slow << " is missing: run scripts/setup";
    orvanta::testing::TempHome scratch;
    const PhotoList list = linked_photos(scratch.path() / "photos", slow, 500);
    view.show_photos(list);
    view.set_grid(true);
    ASSERT_TRUE(pump_until([&] { return grid()->photos().size() == list.size(); }));
    grid()->Update();
    // 56 rows, and half a padding below the last so that its frames are whole.
    EXPECT_EQ(grid()->GetVirtualSize().y, 56 * 170 + 10);
    ThumbnailLoader& loader = grid()->loader();
    const std::size_t first_screen = loader.loads_queued();
    const int cols = grid()->cols();
    EXPECT_GT(first_screen, 0u);
    EXPECT_LE(first_screen, static_cast<std::size_t>(geometry.max_visible_cells(1000, cols)))
        << "only cells in view are loaded";

    grid()->Scroll(0, grid()->GetVirtualSize().y);  // to the end
    grid()->Update();
    EXPECT_GT(loader.loads_dropped(), 0u) << "queued loads of the first screen were dropped";
    // Every pending request is for a cell now in view.
    const int last_screen_start = static_cast<int>(list.size()) - geometry.max_visible_cells(1000, cols);
    for (int i = 0; i < last_screen_start; ++i) {
        EXPECT_FALSE(loader.cache().has_request(list[i])) << list[i];
    }
    // Back to the top: what was dropped is asked for again.
    const std::size_t queued_before = loader.loads_queued();
    grid()->Scroll(0, 0);
    grid()->Update();
    EXPECT_GT(loader.loads_queued(), queued_before);
    for (int i = 0; i < cols; ++i) {
        EXPECT_TRUE(loader.cache().find(list[i]) || loader.cache().has_request(list[i])) << list[i];
    }
}

TEST_F(GridPanelTest, ContextMenuCommandsPublishTheCheckedPhotosAndClearTheChecks) {
    show_in_grid(seven_photos());
    const PhotoList& photos = grid()->photos();
    std::unique_ptr<wxMenu> menu = grid()->build_context_menu();
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu->GetMenuItems()) {
        labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Select All", "Clear All", "-", "Select Selected", "Reject Selected",
                                                "-", "Remove from Album"}));

    // Through the menu's own items, as a choice in the pop-up would.
    auto choose = [&](const char* label) {
        const int id = menu->FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        menu->ProcessEvent(event);
    };
    choose("Select All");
    EXPECT_EQ(grid()->checked_count(), photos.size());
    choose("Clear All");
    EXPECT_EQ(grid()->checked_count(), 0u);

    choose("Select Selected");
    EXPECT_EQ(recorder.topics, (Topics{"select_checked:0"})) << "published also with nothing checked";
    grid()->toggle_check(photos[1]);
    grid()->toggle_check(photos[2]);
    choose("Reject Selected");
    EXPECT_EQ(recorder.topics.back(), "reject_checked:2");
    std::sort(recorder.last_photos.begin(), recorder.last_photos.end());
    PhotoList expected = {photos[1], photos[2]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorder.last_photos, expected);
    EXPECT_TRUE(view.project.rejected_photos().size() == 2) << "the selection controller took them";
    EXPECT_EQ(grid()->checked_count(), 0u);
    grid()->toggle_check(photos[3]);
    choose("Remove from Album");
    EXPECT_EQ(recorder.topics.back(), "remove_checked:1");
    EXPECT_EQ(grid()->checked_count(), 0u);
}

TEST_F(GridPanelTest, AnalysisAddsChecksAndANewListClearsThem) {
    show_in_grid(seven_photos());
    const PhotoList photos = grid()->photos();
    grid()->toggle_check(photos[0]);
    AppEvents::task_event({"analysis_complete", nlohmann::json{{"photos", {photos[1], photos[2]}}}});
    AppEvents::task_event({"analysis_progress", nlohmann::json{{"photos", {photos[3]}}}});
    AppEvents::task_event({"analysis_complete", std::nullopt});
    EXPECT_EQ(grid()->checked_count(), 3u);
    EXPECT_TRUE(grid()->is_checked(photos[0])) << "existing checks stay";

    view.set_grid(false);  // any new list, also a view switch, clears them
    EXPECT_EQ(grid()->checked_count(), 0u);
}

TEST_F(GridPanelTest, AnEmptyGridPaintsOnlyTheBackground) {
    view.set_grid(true);
    const wxImage image = render(grid());
    const wxColour bg = get_theme_settings(view.app_config.theme()).at("bg");
    for (wxPoint p : {wxPoint(5, 5), wxPoint(100, 100), wxPoint(800, 500)}) EXPECT_EQ(pixel(image, p.x, p.y), bg);
    click({100, 100}, true);
    EXPECT_TRUE(recorder.topics.empty());
}

// The grid goes while its loads of a slow photo are queued and running. The
// loader counts its calls back to the grid where the load tasks count them, so the
// count can be read after the grid and its loader are gone: once no task holds the
// loader's state any more, none can call back, and none has since the grid went.
TEST(GridPanelTeardown, DestroyingTheGridWhileLoadsRunEndsCleanly) {
    const std::string slow = test_photo("views/slow_20mp.png");
    ASSERT_TRUE(std::filesystem::exists(slow)) << slow << " is missing: run scripts/setup";
    orvanta::testing::TempHome scratch;
    const PhotoList list = linked_photos(scratch.path() / "photos", slow, 60);
    std::size_t queued = 0;
    std::shared_ptr<const std::atomic<std::size_t>> stored_calls;
    std::size_t calls_when_destroyed = 0;
    {
        ViewHarness view;
        view.show_photos(list);
        view.set_grid(true);
        view.grid()->Update();
        queued = view.grid()->loader().loads_queued();
        stored_calls = view.grid()->loader().stored_calls();
        view.grid()->Destroy();
        calls_when_destroyed = *stored_calls;
        // The harness goes now, with the frame: any repaint posted earlier finds no grid.
    }
    ASSERT_GT(queued, 0u);
    EXPECT_LT(calls_when_destroyed, queued) << "loads were still to come when the grid went";
    ASSERT_TRUE(pump_until([&] { return stored_calls.use_count() == 1; }, 60s))
        << "a load task still holds the loader's state";
    EXPECT_EQ(*stored_calls, calls_when_destroyed) << "a load called back after the grid was destroyed";
}
