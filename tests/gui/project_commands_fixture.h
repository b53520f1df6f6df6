#pragma once
// A real main window with answered dialogs and a scratch home folder, for the
// tests of the project commands, start, close and saving.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "../unit/test_support.h"
#include "app/main_window.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"

namespace orvanta::testing {

using namespace std::chrono_literals;

class ProjectCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        subs += AppEventSubscriptions::project_set_source([this](const SourceDirPayload& p) {
            sources_published.push_back(p.source_dir.value_or("<none>"));
        });
        subs += AppEventSubscriptions::project_paths_changed([this](const NoPayload&) { ++paths_changed; });
        std::filesystem::create_directories(projects);
    }
    void TearDown() override {
        if (window) window->Destroy();
        pump_for(100ms);
        subs.clear();
        EventBus::instance().clear();
    }

    // Writes the settings file first when `last_project` is given.
    void start(const std::optional<std::string>& last_project = std::nullopt) {
        if (last_project) {
            write_bytes(home.settings_file(), OrderedJson{{"last_project_path", *last_project}}.dump());
        }
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        // The posted reopening runs once the loop turns.
        pump_for(300ms);
    }

    // A project file with a source folder and two albums.
    std::string write_project(const std::string& name, const std::string& source = "/photos/src") {
        const std::string path = (projects / name).string();
        write_bytes(path, OrderedJson{{"source_directory", source},
                                      {"albums", {{"Trip", {"/photos/src/a.jpg"}}, {"Home", OrderedJson::array()}}},
                                      {"active_album", "Home"}}
                              .dump());
        return path;
    }

    // What the file at `path` holds now, as a project (an empty one when unreadable).
    static ProjectManager on_disk(const std::string& path) {
        ProjectManager project;
        project.load_project(path);
        return project;
    }

    void close_window() {
        wxWeakRef<MainWindow> alive(window);
        window->Close();
        ASSERT_TRUE(pump_until([&] { return !alive; }));
        window = nullptr;
    }

    TempHome home;
    std::filesystem::path projects = home.path() / "projects";
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    EventSubscriptions subs;
    std::vector<std::string> sources_published;
    int paths_changed = 0;
};


}  // namespace orvanta::testing
