// A RAW+JPEG pair in the main window: one photo under the JPEG's path, the
// status block says "RAW+JPEG", a decision lands on the pair, and the copy
// writes both files side by side. With "pair_raw_with_jpeg" off, both files
// are photos of their own. Screenshots of the single view of the pair and of a
// grid holding a DNG, a HEIC and the pair, in both themes, land in
// build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "copying/copy_manager.h"
#include "../unit/xmp_read_back.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "model/project_manager.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "view_test_support.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/status_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// The pair sorts first, so it is the photo shown when the folder opens.
fs::path folder_with_a_pair(const TempHome& home) {
    return photos_folder(home.path(), {
                                          {"DSC_0001.jpg", "raw/pair/DSC_0001.jpg"},
                                          {"DSC_0001.dng", "raw/pair/DSC_0001.dng"},
                                          {"a_cat.dng", "raw/cat.dng"},
                                          {"b_phone.heic", "formats/quadrants.heic"},
                                      });
}

std::string info_line(MainWindow* window) {
    return window->right_panel->status_block->photo_info_label->GetLabel().ToStdString(wxConvUTF8);
}

}  // namespace

TEST(RawJpegPairs, OnePhotoThatIsDecidedAndCopiedAsAPair) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    const fs::path folder = folder_with_a_pair(home);
    const std::string jpeg = (folder / "DSC_0001.jpg").string();
    const std::string raw = (folder / "DSC_0001.dng").string();
    auto* window = open_window_on_folder(dialogs, folder, 3);
    PhotoManager& photos = window->photo_list();
    ASSERT_EQ(photos.all_photos(), (PhotoList{jpeg, (folder / "a_cat.dng").string(), (folder / "b_phone.heic").string()}));
    ASSERT_EQ(photos.get_current_photo(), jpeg);
    ASSERT_NE(photos.raw_partner(jpeg), nullptr);
    EXPECT_EQ(*photos.raw_partner(jpeg), raw);
    EXPECT_NE(info_line(window).find("RAW+JPEG"), std::string::npos) << info_line(window);
    for (const char* theme : {"dark", "light"}) {
        use_theme(window, theme);
        save_screenshot(window, std::string("pair_single_") + theme);
    }

    // The decision is stored under the JPEG's path alone, as any reader of projects expects.
    AppEvents::select_photo({jpeg});
    ProjectManager& project = window->project();
    EXPECT_EQ(project.get_album_photos("Default"), PhotoList{jpeg});
    EXPECT_FALSE(project.is_selected(raw));

    const fs::path destination = home.path() / "dest";
    project.set_destination_directory(destination.string());
    bool ended = false;
    EventSubscriptions watch;
    watch += AppEventSubscriptions::copy_event([&](const EventDataPayload& payload) {
        ended = ended || payload.event == std::optional<std::string>("copy_finished");
    });
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return ended; }, 20s));
    // The JPEG's copy holds the decision as XMP, the RAW's copy is the RAW as it
    // is, with the decision in its own sidecar.
    EXPECT_GT(fs::file_size(destination / "Default/DSC_0001.jpg"), fs::file_size(jpeg));
    EXPECT_EQ(fs::file_size(destination / "Default/DSC_0001.dng"), fs::file_size(raw));
    for (const char* file : {"Default/DSC_0001.jpg", "Default/DSC_0001.dng.xmp"}) {
        const XmpReadBack back = read_xmp((destination / file).string());
        EXPECT_EQ(back.subject, std::vector<std::string>{"Default"}) << file;
        EXPECT_EQ(back.hierarchical, std::vector<std::string>{"Orvanta|Default"}) << file;
    }

    AppEvents::view_grid_toggle({true});
    GridPanel* grid = window->photo_panel->grid_panel;
    ASSERT_TRUE(pump_until([&] { return grid->IsShown() && grid->photos().size() == 3u; }));
    grid->Refresh();
    ASSERT_TRUE(pump_until([&] { return grid->loader().cache().size() == 3u; }, 20s));
    for (const char* theme : {"dark", "light"}) {
        use_theme(window, theme);
        save_screenshot(window, std::string("pair_grid_") + theme);
    }

    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}

TEST(RawJpegPairs, WithPairingOffBothFilesArePhotosOfTheirOwn) {
    EventBus::instance().clear();
    TempHome home;
    fs::create_directories(home.settings_file().parent_path());
    std::ofstream(home.settings_file()) << R"({"pair_raw_with_jpeg": false})";
    FakeDialogs dialogs;
    const fs::path folder = folder_with_a_pair(home);
    auto* window = open_window_on_folder(dialogs, folder, 4);
    PhotoManager& photos = window->photo_list();
    EXPECT_EQ(photos.n_photos(), 4);
    EXPECT_TRUE(photos.raw_partners().empty());
    EXPECT_EQ(photos.get_current_photo(), (folder / "DSC_0001.dng").string());
    EXPECT_EQ(info_line(window).find("RAW+JPEG"), std::string::npos) << info_line(window);
    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
