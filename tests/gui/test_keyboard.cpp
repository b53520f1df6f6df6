// The main window's keyboard hook, driven by real key presses on the X server.

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen() && window->IsActive(); }));
        photos().on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"});
        ASSERT_TRUE(pump_until([&] { return photos().current_index == 0; }));
        window->photo_panel->SetFocus();
        pump_for(100ms);
    }
    void TearDown() override {
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    PhotoManager& photos() { return window->photo_list(); }
    ProjectManager& project() { return window->project(); }
    void press(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        pump_for(150ms);
    }

    TempHome home;
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    wxUIActionSimulator sim;
};

}  // namespace

TEST_F(KeyboardTest, TriageAndNavigationKeys) {
    press('S');
    EXPECT_EQ(project().get_album_photos("Default"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(photos().current_index, 1);  // selecting moves on
    press('D');
    EXPECT_EQ(project().rejected_photos(), PhotoList{"/s/b.jpg"});
    EXPECT_EQ(photos().current_index, 2);
    press(WXK_LEFT);
    EXPECT_EQ(photos().current_index, 1);
    press(WXK_RIGHT);
    EXPECT_EQ(photos().current_index, 2);
    press(WXK_RIGHT);  // no wrap-around
    EXPECT_EQ(photos().current_index, 2);
    press('G');
    EXPECT_TRUE(pump_until([&] { return window->view_state().is_grid_view(); }));
    press('G');
    EXPECT_TRUE(pump_until([&] { return !window->view_state().is_grid_view(); }));
    press(WXK_LEFT);  // the grid, hidden again, gave the keys back
    EXPECT_EQ(photos().current_index, 1);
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
    EXPECT_EQ(photos().current_index, 0);
    EXPECT_TRUE(project().get_album_photos("Default").empty());
    EXPECT_TRUE(project().rejected_photos().empty());
}
