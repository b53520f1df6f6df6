// The main window's use of the photo list controller: a photo opened from the
// grid, Reset emptying the list, and Save storing the position.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"
#include "photo_test_support.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "ui/menu_ids.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
using Topics = std::vector<std::string>;

namespace {

// Gives each test a window that already holds three photos, with the first one current, and a
// recorder whose list starts empty.
class MainWindowPhotosTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        pump_for(200ms);
        // Created after the window has started and before the photos are handed over, so start-up
        // events stay out of the counts awaited below.
        recorder = std::make_unique<TopicRecorder>();
        photos().on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"});
        // Loading finishes through the event loop. Waiting for both topics keeps a late one from
        // turning up in a test's own list.
        ASSERT_TRUE(
            pump_until([&] { return recorder->count("hide") == 1 && recorder->count("loaded") == 1; }));
        recorder->topics.clear();
    }
    void TearDown() override {
        // The recorder goes first, so nothing published while the window closes can reach it.
        recorder.reset();
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    PhotoManager& photos() { return window->photo_list(); }

    TempHome home;
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    std::unique_ptr<TopicRecorder> recorder;
};

}  // namespace

TEST_F(MainWindowPhotosTest, OpeningAGridCellShowsThatPhotoInTheSingleView) {
    AppEvents::view_grid_toggle({true});
    recorder->topics.clear();
    // Indexes count from 0, so 2 is the third photo. The list and grid topics are checked without
    // pumping, as they come during the call; the photo itself loads later and is awaited below.
    AppEvents::grid_open_photo({2});
    EXPECT_EQ(photos().current_index(), 2);
    EXPECT_EQ(photos().get_current_photo(), "/s/c.jpg");
    EXPECT_EQ(recorder->topics, (Topics{"list", "grid:0"}));
    ASSERT_TRUE(pump_until([&] { return recorder->count("loaded") == 1; }));

    // No index, or one that names no cell, is ignored.
    recorder->topics.clear();
    AppEvents::grid_open_photo();
    // With three photos the valid cells are 0 to 2, so 3 is the first one past the end.
    AppEvents::grid_open_photo({3});
    AppEvents::grid_open_photo({-1});
    // Allows time for a load started by mistake to show up before the list is found empty.
    pump_for(100ms);
    EXPECT_EQ(photos().current_index(), 2);
    EXPECT_TRUE(recorder->topics.empty());
}

TEST_F(MainWindowPhotosTest, ResetEmptiesThePhotoList) {
    AppEvents::edit_reset();
    // "hide" is the last topic of the sequence, so once it has arrived the whole list can be
    // compared.
    ASSERT_TRUE(pump_until([&] { return recorder->count("hide") == 1; }));
    EXPECT_TRUE(photos().all_photos().empty());
    EXPECT_EQ(photos().n_viewable_photos(), 0);
    EXPECT_EQ(photos().current_index(), -1);
    EXPECT_FALSE(photos().photo_bitmap().IsOk());
    EXPECT_EQ(recorder->topics,
              (Topics{"show:Filtering Photos|Updating photo list...", "list", "loaded", "hide"}));
}

TEST_F(MainWindowPhotosTest, SaveStoresTheCurrentPosition) {
    const std::string path = (home.path() / "p.json").string();
    window->project().set_project_path(path);
    AppEvents::photo_next();
    AppEvents::file_save();
    // A second manager reads the file back, so the value must have reached the disk. One step on
    // from the first photo gives index 1.
    ProjectManager saved;
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.get("last_index"), 1);
}

TEST_F(MainWindowPhotosTest, EditMenuActsOnTheGridsCheckedPhotosAndClearsTheChecks) {
    AppEvents::view_grid_toggle({true});
    GridPanel& checks = *window->photo_panel->grid_panel;
    checks.toggle_check("/s/a.jpg");
    checks.toggle_check("/s/c.jpg");
    ASSERT_TRUE(window->ProcessCommand(MenuIDs::reject_checked));
    PhotoList rejected = window->project().rejected_photos();
    // Sorted because the order in which the project returns rejected photos is not part of what is
    // tested.
    std::sort(rejected.begin(), rejected.end());
    EXPECT_EQ(rejected, (PhotoList{"/s/a.jpg", "/s/c.jpg"}));
    EXPECT_TRUE(checks.checked_photos().empty());

    // toggle_check flips the state, so this works only because the last command cleared the
    // checks; a leftover check would be switched off here.
    checks.toggle_check("/s/a.jpg");
    ASSERT_TRUE(window->ProcessCommand(MenuIDs::select_checked));
    EXPECT_EQ(window->project().get_album_photos("Default"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/s/c.jpg"});  // selecting un-rejects
    EXPECT_TRUE(checks.checked_photos().empty());

    checks.toggle_check("/s/a.jpg");
    // Only the one photo checked is removed, and as it was the album's sole entry the album ends
    // up empty.
    ASSERT_TRUE(window->ProcessCommand(MenuIDs::remove_from_album));
    EXPECT_TRUE(window->project().get_album_photos("Default").empty());
    EXPECT_TRUE(checks.checked_photos().empty());
}
