#pragma once
// The real main window reopening a project at start, as a user finds it: the
// project file and the settings naming it are written into a temporary home,
// the window is built and shown, and the test starts once the first photo is on
// screen and the window is maximised. `use` switches theme and language as their
// menus do.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_window.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "utils/json_text.h"

namespace orvanta::testing {

template <class Dialogs>
class ReopenedProjectTest : public ::testing::Test {
protected:
    // Writes `project` as `file_name` in the home, names it the last project and opens the window.
    void open_window(const std::string& file_name, const OrderedJson& project) {
        using namespace std::chrono_literals;
        EventBus::instance().clear();
        const std::string project_file = (home.path() / file_name).string();
        std::ofstream(project_file) << project.dump();
        std::filesystem::create_directories(home.settings_file().parent_path());
        std::ofstream(home.settings_file()) << OrderedJson{{"last_project_path", project_file}}.dump();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until(
            [&] { return window->photo_list().photo_bitmap().IsOk() && window->IsMaximized(); }, 10s));
    }
    void TearDown() override {
        using namespace std::chrono_literals;
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    void use(const std::string& theme, const std::string& language) {
        using namespace std::chrono_literals;
        window->settings().set_theme(theme);
        AppEvents::theme_changed({theme});
        window->translations().set_language(language);
        AppEvents::language_changed({language});
        pump_for(200ms);
    }

    TempHome home;
    Dialogs dialogs;
    MainWindow* window = nullptr;
};

}  // namespace orvanta::testing
