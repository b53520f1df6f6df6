#pragma once
// A frame carrying the real menu bar, with settings read from a scratch
// settings file, for the menu and shortcuts-dialog tests; and a recorder of the
// topics the menus publish.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "config/languages.h"
#include "../unit/test_support.h"
#include "events.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "ui/menubar.h"

namespace orvanta::testing {

// The topics the menus publish, in order, with the one value that matters.
struct PublishedTopic {
    std::string topic;
    std::string value;
    std::vector<std::string> photos;
    bool operator==(const PublishedTopic&) const = default;
};

class MenuTopicRecorder {
public:
    MenuTopicRecorder();
    std::vector<PublishedTopic> topics;

private:
    EventSubscriptions _subscriptions;
};

inline MenuTopicRecorder::MenuTopicRecorder() {
    auto record = [this](std::string topic, std::string value = {}, std::vector<std::string> photos = {}) {
        topics.push_back({std::move(topic), std::move(value), std::move(photos)});
    };
    auto plain = [&](const char* topic) { return [record, topic](const NoPayload&) { record(topic); }; };
    auto photos = [&](const char* topic) {
        return [record, topic](const PhotosPayload& p) { record(topic, {}, p.photos.value_or(PhotoList{})); };
    };
    _subscriptions += AppEventSubscriptions::file_new(plain("file.new"));
    _subscriptions += AppEventSubscriptions::file_open(
        [record](const PathPayload& p) { record("file.open", p.path.value_or("<none>")); });
    _subscriptions += AppEventSubscriptions::file_save(plain("file.save"));
    _subscriptions += AppEventSubscriptions::file_save_as(plain("file.save_as"));
    _subscriptions += AppEventSubscriptions::edit_reset(plain("edit.reset"));
    _subscriptions += AppEventSubscriptions::edit_select_checked(photos("edit.select_checked"));
    _subscriptions += AppEventSubscriptions::edit_reject_checked(photos("edit.reject_checked"));
    _subscriptions += AppEventSubscriptions::grid_remove_checked_from_album(photos("grid.remove_checked"));
    _subscriptions += AppEventSubscriptions::edit_clean_missing(plain("edit.clean_missing"));
    _subscriptions += AppEventSubscriptions::tools_analyze(photos("tools.analyze"));
    _subscriptions += AppEventSubscriptions::tools_reset_analysis(plain("tools.reset_analysis"));
    _subscriptions += AppEventSubscriptions::tools_analysis_settings(plain("tools.analysis_settings"));
    _subscriptions += AppEventSubscriptions::tools_write_sidecars(plain("tools.write_sidecars"));
    _subscriptions += AppEventSubscriptions::help_show_about(plain("help.show_about"));
    _subscriptions += AppEventSubscriptions::view_loupe(plain("view.loupe"));
    _subscriptions += AppEventSubscriptions::view_compare(plain("view.compare"));
    _subscriptions += AppEventSubscriptions::view_mouse_control_toggle([record](const MouseControlPayload& p) {
        record("mouse_controls.changed", p.key.value_or("<none>") + "=" + (p.value.value_or(true) ? "1" : "0"));
    });
    _subscriptions += AppEventSubscriptions::theme_changed(
        [record](const ThemePayload& p) { record("theme.changed", p.theme.value_or("<none>")); });
    _subscriptions += AppEventSubscriptions::language_changed(
        [record](const LangPayload& p) { record("language.changed", p.lang.value_or("<none>")); });
}

// Presses a key combination on `frame` as a user would, through the X server.
inline void press_key(wxFrame* frame, int key, int modifiers = wxMOD_NONE) {
    frame->Raise();
    frame->SetFocus();
    pump_for(std::chrono::milliseconds(100));
    wxUIActionSimulator().Char(key, modifiers);
}

// Tests that start and end with a bus nobody listens to.
class FreshBusTest : public ::testing::Test {
protected:
    void SetUp() override { EventBus::instance().clear(); }
    void TearDown() override {
        pump_for(std::chrono::milliseconds(50));
        EventBus::instance().clear();
    }
};

// A shown frame with the menu bar installed, as the main window will have it.
struct MenuFrame {
    // `scratch` is built first, so the settings file is there when the settings read it.
    explicit MenuFrame(const std::string& settings_json, MenuPhotoSources sources = {})
        : scratch("menus"), settings(write_file("config.json", settings_json)), languages(settings) {
        frame = new wxFrame(nullptr, wxID_ANY, "menus", wxDefaultPosition, wxSize(1000, 800));
        bar = new MenuBar(*frame, settings, languages, std::move(sources));
        frame->SetMenuBar(bar);
        frame->Show();
        pump_until([this] { return frame->IsShownOnScreen(); });
    }
    ~MenuFrame() { frame->Destroy(); }
    MenuFrame(const MenuFrame&) = delete;
    MenuFrame& operator=(const MenuFrame&) = delete;

    // Writes a file into the scratch folder; returns its path.
    std::string write_file(const std::string& name, const std::string& content) const {
        write_bytes(scratch.path() / name, content);
        return scratch.file(name);
    }

    // Waits until the window manager has placed the frame and it stays put.
    void wait_until_placed() {
        wxPoint last(-1, -1);
        pump_until([&] {
            const wxPoint now = frame->GetScreenPosition();
            const bool settled = now == last;
            last = now;
            if (!settled) pump_for(std::chrono::milliseconds(100));
            return settled;
        });
    }

    TempDir scratch;  // the settings file and whatever else a test writes
    AppConfigManager settings;
    Languages languages;
    wxFrame* frame = nullptr;
    MenuBar* bar = nullptr;
};

}  // namespace orvanta::testing
