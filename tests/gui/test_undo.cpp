// Undo and redo on the real main window: keys and the Edit menu take back
// decisions, batches, album commands, folder skips and clean-ups exactly, and the
// photo whose decision is taken back is in front of the user again.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <wx/menu.h>
#include <wx/textctrl.h>

#include "live_window_fixture.h"
#include "ui/menu_ids.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class UndoTest : public LiveWindowTest {
protected:
    void SetUp() override {
        LiveWindowTest::SetUp();
        focus_photo();
    }
    // Shows `all` under `filter` and waits for the list.
    void show(const PhotoList& all, PhotoViewOptions filter) {
        photos().on_photos_found(all);
        AppEvents::photo_filter_changed({filter});
        ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().get_current_photo() == all[0]; }));
    }
    // A key typed on the X server, carried out before this returns.
    void type(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        pump_for(60ms);
        ASSERT_TRUE(pump_until([&] { return photos().is_settled(); }));
    }
    // The document without the position, which saving adds.
    std::string document() {
        OrderedJson json = project_data_to_json(project().data());
        json.erase("last_index");
        return json.dump();
    }
    bool menu_enabled(wxWindowID id) {
        wxMenuBar* bar = window->GetMenuBar();
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) bar->GetMenu(i)->UpdateUI(window);
        return bar->FindItem(id)->IsEnabled();
    }
    void menu_command(wxWindowID id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window->ProcessWindowEvent(event);
        ASSERT_TRUE(pump_until([&] { return photos().is_settled(); }));
    }
};

}  // namespace

// In Pending, each undo brings the document back to what it was before the
// decision and shows the photo again; redo, by both its keys, decides again.
TEST_F(UndoTest, KeysTakeBackDecisionsOneByOneAndMakeThemAgain) {
    const PhotoList all{"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"};
    project().add_to_list("review_required", "/s/x.jpg");
    project().add_rejected_photo("/s/old.jpg");
    show(all, PhotoViewOptions::PENDING);
    EXPECT_FALSE(menu_enabled(MenuIDs::undo));

    std::vector<std::string> states{document()};
    for (const char key : std::string("SDSD")) {
        type(key);
        states.push_back(document());
    }
    EXPECT_EQ(photos().get_current_photo(), "/s/e.jpg");
    EXPECT_TRUE(menu_enabled(MenuIDs::undo));
    EXPECT_FALSE(menu_enabled(MenuIDs::redo));

    for (int undone = 1; undone <= 4; ++undone) {
        type('Z', wxMOD_CONTROL);
        EXPECT_EQ(document(), states[4 - undone]) << "after undo " << undone;
        EXPECT_EQ(photos().get_current_photo(), all[4 - undone]) << "after undo " << undone;
    }
    EXPECT_EQ(photos().n_viewable_photos(), 5);
    EXPECT_FALSE(menu_enabled(MenuIDs::undo));
    type('Z', wxMOD_CONTROL);  // nothing left: nothing happens
    EXPECT_EQ(document(), states[0]);

    type('Z', wxMOD_CONTROL | wxMOD_SHIFT);
    type('Y', wxMOD_CONTROL);
    EXPECT_EQ(document(), states[2]);
    EXPECT_EQ(photos().get_current_photo(), "/s/c.jpg");
    menu_command(MenuIDs::redo);
    menu_command(MenuIDs::redo);
    EXPECT_EQ(document(), states[4]);
    EXPECT_FALSE(menu_enabled(MenuIDs::redo));

    menu_command(MenuIDs::undo);
    EXPECT_EQ(document(), states[3]);
    type('S');  // a new decision: what was taken back cannot be made again
    EXPECT_FALSE(menu_enabled(MenuIDs::redo));
}

// Every other command that changes the document is taken back to exactly the
// state before it and made again to exactly the state after it.
TEST_F(UndoTest, BatchesAlbumCommandsAndCleanMissingAreTakenBackExactly) {
    const auto kept = home.path() / "kept.png";
    std::filesystem::copy_file(std::string(ORVANTA_TEST_DATA) + "/coffee.png", kept);
    const std::string here = kept.string();
    const std::string gone = (home.path() / "gone.png").string();
    show({here, "/s/b.jpg", "/s/c.jpg"}, PhotoViewOptions::ALL);
    project().set_source_directory(home.path().string());
    AppEvents::album_add({"Trip"});
    AppEvents::select_photo({here});
    AppEvents::album_set_active({"Default"});
    project().add_selected_photos_2_album("Default", {gone, "/s/b.jpg"});
    project().undo_history().clear();
    pump_until([&] { return photos().is_settled(); });

    const struct {
        const char* what;
        std::function<void()> command;
    } cases[] = {
        {"select a batch", [] { AppEvents::edit_select_checked({PhotoList{"/s/c.jpg", "/s/b.jpg"}}); }},
        {"reject a batch", [&] { AppEvents::edit_reject_checked({PhotoList{here, "/s/c.jpg"}}); }},
        {"add an album", [] { AppEvents::album_add({"New"}); }},
        {"rename an album", [] { AppEvents::album_edit({"Trip", "Holiday"}); }},
        {"delete an album with photos", [] { AppEvents::album_delete({"Trip"}); }},
        {"remove a photo from its album", [&] { AppEvents::album_remove_photo({"Trip", here}); }},
        {"remove checked photos from the active album",
         [] { AppEvents::grid_remove_checked_from_album({PhotoList{"/s/b.jpg"}}); }},
        {"clean missing photos", [] { AppEvents::edit_clean_missing(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = document();
        c.command();
        ASSERT_TRUE(pump_until([&] { return photos().is_settled(); }));
        const std::string after = document();
        EXPECT_NE(after, before);
        menu_command(MenuIDs::undo);
        EXPECT_EQ(document(), before);
        menu_command(MenuIDs::redo);
        EXPECT_EQ(document(), after);
        menu_command(MenuIDs::undo);
        ASSERT_EQ(document(), before);
    }
}

TEST_F(UndoTest, SkipFolderIsTakenBackToThePhotoItLeft) {
    project().set_source_directory("/s");
    show({"/s/one/1.jpg", "/s/one/2.jpg", "/s/two/3.jpg"}, PhotoViewOptions::ALL);
    AppEvents::photo_next();
    AppEvents::photo_skip_folder();
    ASSERT_EQ(photos().get_current_photo(), "/s/two/3.jpg");
    menu_command(MenuIDs::undo);
    EXPECT_EQ(photos().get_current_photo(), "/s/one/2.jpg");
    menu_command(MenuIDs::redo);
    EXPECT_EQ(photos().get_current_photo(), "/s/two/3.jpg");
}

// Ctrl+Z in a text field never takes back a decision behind the user's back.
TEST_F(UndoTest, UndoKeysInATextFieldLeaveTheDecisionsAlone) {
    show({"/s/a.jpg", "/s/b.jpg"}, PhotoViewOptions::ALL);
    type('S');
    auto* field = new wxTextCtrl(window->right_panel, wxID_ANY);
    field->SetFocus();
    pump_for(100ms);
    type('Z', wxMOD_CONTROL);
    type('Y', wxMOD_CONTROL);
    EXPECT_EQ(project().get_album_photos("Default"), PhotoList{"/s/a.jpg"});
    EXPECT_TRUE(project().undo_history().can_undo());
}
