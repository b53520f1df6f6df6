// The side panel in a real main window keeps up with commands that change much
// at once: Reset shows the fresh project in every block, deleting an album
// updates the counts and the grid at once, and a select that finds no album to
// go into says so in the status block and stays on the photo.

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/stattext.h>


#include "controllers/photo_manager.h"
#include "project_commands_fixture.h"
#include "side_panel_fixture.h"
#include "widgets/colour_button.h"
#include "widgets/colour_choice.h"
#include "widgets/grid_panel.h"
#include "widgets/path_label.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/album_block.h"
#include "widgets/right_panel_components/directory_block.h"
#include "widgets/right_panel_components/stats_block.h"
#include "widgets/right_panel_components/status_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;

namespace {

// A project of three real photos: two in the active album "Trip", one rejected.
class SidePanelRefreshTest : public ProjectCommandsTest {
protected:
    void SetUp() override {
        ProjectCommandsTest::SetUp();
        const fs::path data = ORVANTA_TEST_DATA;
        for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
                 {"Holidays", "astronaut.png"}, {"Holidays", "coffee.png"}, {"Work", "chelsea.png"}}) {
            ASSERT_TRUE(fs::exists(data / name))
                << "missing test photo " << (data / name) << " (run scripts/setup)";
            fs::create_directories(source / folder);
            fs::copy_file(data / name, source / folder / name);
            photo_paths.push_back((source / folder / name).string());
        }
        fs::create_directories(destination);
        project_path = (projects / "culling.json").string();
        write_bytes(project_path,
                    OrderedJson{{"source_directory", source.string()},
                                {"destination_directory", destination.string()},
                                {"rejected", {photo_paths[2]}},
                                {"albums",
                                 {{"Default", OrderedJson::array()}, {"Trip", {photo_paths[0], photo_paths[1]}}}},
                                {"active_album", "Trip"}}
                        .dump());
        start(project_path);
        ASSERT_TRUE(settled());
        ASSERT_TRUE(pump_until([&] { return photos().photo_bitmap().IsOk(); }));
    }

    PhotoManager& photos() { return window->photo_list(); }
    RightPanel& panel() { return *window->right_panel; }
    bool settled() { return pump_until([&] { return photos().is_settled(); }); }
    // Total, selected, rejected, reviewed, pending, as the statistics block shows them.
    std::string counts() {
        std::string text;
        for (const std::string& key : panel().stats_block->stat_keys) {
            text += utf8(panel().stats_block->values.at(key)->GetLabel()) + " ";
        }
        return text;
    }
    Names album_entries() {
        Names names;
        const ColourChoice* choice = panel().album_block->album_choice;
        for (unsigned i = 0; i < choice->GetCount(); ++i) names.push_back(utf8(choice->GetString(i)));
        names.push_back("chosen:" + utf8(choice->GetStringSelection()));
        return names;
    }
    // A wrapped label's text as one line.
    static std::string unwrapped(const wxStaticText* label) {
        std::string text = utf8(label->GetLabelText());
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }
    // The key as the frame's keyboard hook sees it.
    void key(int code) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        window->ProcessWindowEvent(event);
    }

    fs::path source = home.path() / "photos";
    fs::path destination = home.path() / "chosen";
    std::string project_path;
    PhotoList photo_paths;
};

}  // namespace

TEST_F(SidePanelRefreshTest, ResetShowsTheFreshProjectInEveryBlock) {
    DirectoryBlock& folders = *panel().dir_block;
    EXPECT_EQ(utf8(folders.source_label->GetLabel()), source.string());
    EXPECT_EQ(utf8(folders.dest_label->GetLabel()), destination.string());
    EXPECT_EQ(album_entries(), (Names{"Default", "Trip", "chosen:Trip"}));
    EXPECT_EQ(counts(), "3 2 1 3 0 ");

    AppEvents::edit_reset();
    // The folders and the albums at once, from the fresh project.
    EXPECT_EQ(utf8(folders.source_label->GetLabel()), "Source: Not set");
    EXPECT_TRUE(folders.source_label->GetToolTipText().empty());
    EXPECT_EQ(utf8(folders.dest_label->GetLabel()), "Destination: Not set");
    EXPECT_TRUE(folders.dest_label->GetToolTipText().empty());
    EXPECT_EQ(album_entries(), (Names{"Default", "chosen:Default"}));
    // The counts and the status once the emptied list is there.
    ASSERT_TRUE(settled());
    EXPECT_EQ(counts(), "0 0 0 0 0 ");
    EXPECT_EQ(utf8(panel().status_block->photo_status_label->GetLabel()), "Photo: -");
    EXPECT_TRUE(panel().status_block->photo_info_label->GetLabel().empty());
    save_screenshot(window, "side_panel_after_reset");
}

TEST_F(SidePanelRefreshTest, DeletingAnAlbumUpdatesTheCountsAndTheGridAtOnce) {
    // The grid shows the active album's photos.
    AppEvents::photo_filter_changed({PhotoViewOptions::SELECTED});
    AppEvents::view_grid_toggle({true});
    ASSERT_TRUE(settled());
    GridPanel& grid = *window->photo_panel->grid_panel;
    EXPECT_EQ(grid.photos(), (PhotoList{photo_paths[0], photo_paths[1]}));

    dialogs.message_answers.push_back(wxYES);
    ASSERT_TRUE(press(panel().album_block->delete_album_btn));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Confirm Delete");
    // Trip's photos are pending now: counted so before anything else happens.
    EXPECT_EQ(counts(), "3 0 1 1 2 ");
    EXPECT_EQ(album_entries(), (Names{"Default", "chosen:Default"}));
    // Default, the active album now, holds nothing.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(grid.photos().empty());
    EXPECT_EQ(photos().n_viewable_photos(), 0);
}

TEST_F(SidePanelRefreshTest, ASelectWithNoActiveAlbumSaysSoAndStaysOnThePhoto) {
    StatusBlock& status = *panel().status_block;
    EXPECT_FALSE(status.notice_label->IsShown());
    // The first photo undecided, in a project whose active album names none of its albums.
    window->project().remove_album_photo("Trip", photo_paths[0]);
    AppEvents::photo_status_changed();
    window->project().set_active_album("Gone");
    window->photo_panel->SetFocus();

    key('S');
    pump_for(300ms);
    EXPECT_EQ(photos().current_index(), 0) << "moved on without a decision";
    EXPECT_EQ(window->project().get_album_photos("Default"), PhotoList{});
    EXPECT_EQ(window->project().get_album_photos("Trip"), PhotoList{photo_paths[1]});
    EXPECT_EQ(utf8(status.photo_status_label->GetLabel()), "Photo: Pending");
    EXPECT_TRUE(status.notice_label->IsShownOnScreen());
    EXPECT_EQ(unwrapped(status.notice_label),
              "Cannot select: no album is active. Choose or add one in Album Management.");
    EXPECT_EQ(status.notice_label->GetForegroundColour(),
              get_theme_settings(window->settings().theme()).at("red"));
    // Wrapped into the panel, not cut off at its edge.
    EXPECT_NE(status.notice_label->GetLabelText().Find('\n'), wxNOT_FOUND);
    EXPECT_LE(status.notice_label->GetScreenRect().GetRight(),
              status.frame_box()->GetScreenRect().GetRight());
    pump_for(200ms);
    save_screen_area(status.GetScreenRect(), "status_block_select_refused");

    window->translations().set_language("ka");
    AppEvents::language_changed({"ka"});
    EXPECT_EQ(unwrapped(status.notice_label),
              "ಆಯ್ಕೆ ಮಾಡಲಾಗದು: ಯಾವುದೇ ಆಲ್ಬಮ್ ಸಕ್ರಿಯವಾಗಿಲ್ಲ. ಆಲ್ಬಮ್ ನಿರ್ವಹಣೆಯಲ್ಲಿ ಒಂದನ್ನು ಆರಿಸಿ ಅಥವಾ ಸೇರಿಸಿ.");
    pump_for(300ms);
    save_screen_area(status.GetScreenRect(), "status_block_select_refused_ka");
    window->translations().set_language("en");
    AppEvents::language_changed({"en"});

    // Choosing an album takes the notice away; the select then goes through and moves on.
    choose_entry(panel().album_block->album_choice, 0, wxEVT_CHOICE);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(status.notice_label->IsShown());
    key('S');
    ASSERT_TRUE(pump_until([&] { return photos().current_index() == 1; }));
    EXPECT_EQ(window->project().get_album_photos("Default"), PhotoList{photo_paths[0]});
    EXPECT_FALSE(status.notice_label->IsShown());
}
