// The main window's keyboard hook, driven by real key presses and clicks on the
// X server: the culling keys reach their commands whatever control was clicked
// last, and keys pressed while the shown list is recomputed wait for it.

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/radiobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/key_actions.h"
#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "widgets/colour_button.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/action_block.h"
#include "widgets/right_panel_components/view_options_block.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class KeyboardTest : public LiveWindowTest {
protected:
    void SetUp() override {
        LiveWindowTest::SetUp();
        photos().on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"});
        ASSERT_TRUE(pump_until([&] { return photos().current_index() == 0; }));
        focus_photo();
    }
    void press(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        pump_for(150ms);
    }
    void click(const wxRect& screen_rect) {
        sim.MouseMove(screen_rect.GetPosition() + screen_rect.GetSize() / 2);
        pump_for(100ms);
        sim.MouseClick();
        pump_for(200ms);
    }
    // The key as the frame's hook sees it, handled before this returns.
    void hook(int key) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = key;
        window->ProcessWindowEvent(event);
    }
    // Shows five photos under `filter` and waits for the list.
    void five_photos(PhotoViewOptions filter) {
        photos().on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"});
        AppEvents::photo_filter_changed({filter});
        ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().n_viewable_photos() == 5; }));
        ASSERT_EQ(photos().current_index(), 0);
    }
    wxWindow* focus() const { return wxWindow::FindFocus(); }
    // Where the radio box's entry `item` is on the screen: the points that the
    // radio box says are that entry's (wxGTK takes them in screen coordinates).
    static wxRect entry_rect(const wxRadioBox* box, int item) {
        wxRect found;
        const wxRect area = box->GetScreenRect();
        for (int y = area.GetTop(); y <= area.GetBottom(); y += 2) {
            for (int x = area.GetLeft(); x <= area.GetRight(); x += 2) {
                if (box->GetItemFromPoint(wxPoint(x, y)) == item) found.Union(wxRect(x, y, 1, 1));
            }
        }
        return found;
    }

};

}  // namespace

TEST_F(KeyboardTest, TriageAndNavigationKeys) {
    press('S');
    EXPECT_EQ(project().get_album_photos("Default"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(photos().current_index(), 1);  // selecting moves on
    press('D');
    EXPECT_EQ(project().rejected_photos(), PhotoList{"/s/b.jpg"});
    EXPECT_EQ(photos().current_index(), 2);
    press(WXK_LEFT);
    EXPECT_EQ(photos().current_index(), 1);
    press(WXK_RIGHT);
    EXPECT_EQ(photos().current_index(), 2);
    press(WXK_RIGHT);  // no wrap-around
    EXPECT_EQ(photos().current_index(), 2);
    press('G');
    EXPECT_TRUE(pump_until([&] { return window->view_state().is_grid_view(); }));
    press('G');
    EXPECT_TRUE(pump_until([&] { return !window->view_state().is_grid_view(); }));
    press(WXK_LEFT);  // the grid, hidden again, gave the keys back
    EXPECT_EQ(photos().current_index(), 1);
}

TEST_F(KeyboardTest, CtrlSSavesTheBoundProject) {
    const auto file = home.path() / "keys.json";
    project().set_project_path(file.string());
    press('S', wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(file); }));
    EXPECT_TRUE(project().get_album_photos("Default").empty());  // Ctrl+S is not S
}

TEST_F(KeyboardTest, KeysTypedIntoATextFieldReachItUntouched) {
    auto* field = new wxTextCtrl(window->right_panel, wxID_ANY);
    field->SetFocus();
    pump_for(100ms);
    press('S');
    press('D');
    press(WXK_RIGHT);
    EXPECT_EQ(field->GetValue(), "sd");
    EXPECT_EQ(photos().current_index(), 0);
    EXPECT_TRUE(project().get_album_photos("Default").empty());
    EXPECT_TRUE(project().rejected_photos().empty());
}

// A click on a View Mode entry or on a button leaves the keys with the photo: the
// radio box does not keep the arrows, and "◀ Prev" turning disabled under the
// pointer does not swallow what is typed next.
TEST_F(KeyboardTest, ClicksOnViewModeEntriesAndButtonsLeaveTheKeysWithThePhoto) {
    five_photos(PhotoViewOptions::ALL);
    wxRadioBox* modes = window->right_panel->view_options_block->view_radiobox;
    const wxRect pending = entry_rect(modes, static_cast<int>(PhotoViewOptions::PENDING));
    ASSERT_FALSE(pending.IsEmpty());
    click(pending);
    ASSERT_TRUE(
        pump_until([&] { return window->view_state().photo_view_type() == PhotoViewOptions::PENDING; }));
    EXPECT_EQ(focus(), window->photo_panel);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_LEFT);
    EXPECT_EQ(photos().current_index(), 1);
    EXPECT_EQ(modes->GetSelection(), static_cast<int>(PhotoViewOptions::PENDING))
        << "the arrows are not the radio box's";
    EXPECT_EQ(window->view_state().photo_view_type(), PhotoViewOptions::PENDING);

    ActionBlock* actions = window->right_panel->actions;
    click(actions->prev_btn->GetScreenRect());
    ASSERT_EQ(photos().current_index(), 0);
    EXPECT_TRUE(pump_until([&] { return !actions->prev_btn->IsEnabled(); }));
    EXPECT_EQ(focus(), window->photo_panel) << "no focus is left on a disabled button";
    press('S');
    press('D');
    EXPECT_EQ(project().get_album_photos("Default"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(project().rejected_photos(), PhotoList{"/s/b.jpg"});
    ASSERT_TRUE(pump_until([&] { return photos().is_settled(); }));
    EXPECT_EQ(photos().get_current_photo(), "/s/c.jpg");

    // Tab does not park the keys on a side-panel control either.
    for (int i = 0; i < 4; ++i) press(WXK_TAB);
    EXPECT_TRUE(focus() == window->photo_panel || is_text_entry(focus()));
}

// Keys pressed before the shown list has been recomputed wait for it and are then
// carried out in order, each on the list the user sees by then.
TEST_F(KeyboardTest, KeysPressedDuringARecomputeWaitForItAndRunInOrder) {
    five_photos(PhotoViewOptions::ALL);
    AppEvents::photo_filter_changed({PhotoViewOptions::PENDING});
    ASSERT_FALSE(photos().is_settled());
    for (const int key : std::vector<int>{'S', WXK_RIGHT, 'D', WXK_LEFT, 'S'}) hook(key);
    EXPECT_TRUE(project().get_album_photos("Default").empty()) << "nothing acts on the old list";
    EXPECT_TRUE(project().rejected_photos().empty());

    ASSERT_TRUE(pump_until(
        [&] { return photos().is_settled() && project().get_album_photos("Default").size() == 2; }));
    // a selected; b and c left, step to c; c rejected; back to b; b selected.
    EXPECT_EQ(project().get_album_photos("Default"), (PhotoList{"/s/a.jpg", "/s/b.jpg"}));
    EXPECT_EQ(project().rejected_photos(), PhotoList{"/s/c.jpg"});
    EXPECT_EQ(photos().viewable_photos(), (PhotoList{"/s/d.jpg", "/s/e.jpg"}));
    EXPECT_EQ(photos().get_current_photo(), "/s/d.jpg");
}

// Twenty quick decisions in the Pending view decide twenty photos, in order.
TEST_F(KeyboardTest, QuickDecisionsInPendingDecideEachPhotoOnceInOrder) {
    PhotoList all;
    for (int i = 0; i < 24; ++i) all.push_back("/s/" + std::to_string(100 + i) + ".jpg");
    photos().on_photos_found(all);
    AppEvents::photo_filter_changed({PhotoViewOptions::PENDING});
    ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().n_viewable_photos() == 24; }));
    const std::string keys = "SDSSDDSDSSSDDSDSDDSS";
    for (const char key : keys) {
        sim.Char(key);
        pump_for(30ms);
    }
    ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().n_viewable_photos() == 4; }));
    PhotoList selected, rejected;
    for (std::size_t i = 0; i < keys.size(); ++i) (keys[i] == 'S' ? selected : rejected).push_back(all[i]);
    EXPECT_EQ(project().get_album_photos("Default"), selected);
    EXPECT_EQ(project().rejected_photos(), rejected);
    EXPECT_EQ(photos().get_current_photo(), all[20]);
}
