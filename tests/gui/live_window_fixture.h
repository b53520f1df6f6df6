#pragma once
// A real main window, shown, active and with the keyboard focus on the photo
// area, for tests that type and click on the X server.

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "model/app_config_manager.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "widgets/photo_panel.h"

namespace orvanta::testing {

// Switches the window's theme as the Theme menu does.
inline void use_theme(MainWindow* window, const char* theme) {
    window->settings().set_theme(theme);
    AppEvents::theme_changed({theme});
    pump_for(std::chrono::milliseconds(100));
}

class LiveWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace std::chrono_literals;
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen() && window->IsActive(); }));
    }
    void TearDown() override {
        using namespace std::chrono_literals;
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    // Gives the keys to the photo area, as a click on the photo would.
    void focus_photo() {
        using namespace std::chrono_literals;
        window->photo_panel->SetFocus();
        pump_for(100ms);
    }
    PhotoManager& photos() { return window->photo_list(); }
    ProjectManager& project() { return window->project(); }

    TempHome home;
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    wxUIActionSimulator sim;
};

}  // namespace orvanta::testing
