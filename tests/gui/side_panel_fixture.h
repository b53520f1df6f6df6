/*
 * Builds the side panel over real model and controller objects, drives it with hand-made wx events
 * and records what goes over the shared event bus. SetUp creates the model objects, then the
 * controllers, then the panel and last the recorder; handlers run in order of subscription, so the
 * recorder hears a topic after the controllers have acted on it. A test presses or chooses through
 * the helpers, then reads the recorder, the dialogs or the project. Photos arrive while the event
 * loop is pumped, so tests that need one wait on a count of "photo.loaded". The bus is a singleton
 * and is cleared at both ends of a test.
 */
#pragma once
// A side panel in a frame of its own, over real objects: settings in a scratch
// home, the translation accessor, a project, the photo list and album
// controllers, and a source folder of real photos (from tests/data) in two
// sub-folders. Dialogs are answered by FakeDialogs. The controllers are built
// before the panel, as the main window does, so they handle a topic first.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "config/languages.h"
#include "controllers/album_controller.h"
#include "controllers/photo_manager.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "model/state/ui_state.h"
#include "temp_home.h"
#include "widgets/right_panel.h"

namespace orvanta::testing {

// A button press as the user makes it: nothing happens on a disabled button.
// Returns whether the press reached the button.
inline bool press(wxWindow* button) {
    // An event sent from code bypasses the native widget, which is what normally stops input on a
    // disabled button, so the state has to be tested here.
    if (!button->IsEnabled()) return false;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    return true;
}

// A choice made in a list control (wxChoice or wxRadioBox) as the user makes it.
template <typename Control>
void choose_entry(Control* control, int index, wxEventType type) {
    // On the wx controls SetSelection sends no event, so one is built by hand. The selection is
    // made first so that a handler reading the control, not the event, already finds the new
    // entry.
    control->SetSelection(index);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(index);
    event.SetString(control->GetString(static_cast<unsigned>(index)));
    control->ProcessWindowEvent(event);
}

// The copy is needed because utf8_str() returns a buffer that ends with the expression.
inline std::string utf8(const wxString& text) { return std::string(text.utf8_str()); }

// The requests the side panel publishes, as "topic" or "topic:payload".
class RequestRecorder {
public:
    // The handlers capture `this`, so a recorder has to stay at its address; the fixture therefore
    // holds it by pointer.
    RequestRecorder() {
        auto path = [](const std::optional<std::string>& p) { return p.value_or("<none>"); };
        _subs += AppEventSubscriptions::select_photo(
            [this, path](const PhotoPathPayload& p) { add("photo.select:" + path(p.photo_path)); });
        _subs += AppEventSubscriptions::reject_photo(
            [this, path](const PhotoPathPayload& p) { add("photo.reject:" + path(p.photo_path)); });
        _subs += AppEventSubscriptions::photo_prev([this](const NoPayload&) { add("photo.prev"); });
        _subs += AppEventSubscriptions::photo_next([this](const NoPayload&) { add("photo.next"); });
        _subs += AppEventSubscriptions::photo_skip_folder([this](const NoPayload&) { add("photo.skip_folder"); });
        _subs += AppEventSubscriptions::edit_copy([this](const NoPayload&) { add("edit.copy"); });
        _subs += AppEventSubscriptions::project_set_source(
            [this, path](const SourceDirPayload& p) { add("project.set_source:" + path(p.source_dir)); });
        _subs += AppEventSubscriptions::project_set_destination(
            [this, path](const DestDirPayload& p) { add("project.set_destination:" + path(p.dest_dir)); });
        _subs += AppEventSubscriptions::photo_filter_changed([this](const FilterPayload& p) {
            add("photo.filter_changed:" + (p.filter_type ? std::string(to_string(*p.filter_type)) : "<none>"));
        });
        _subs += AppEventSubscriptions::view_grid_toggle([this](const GridPayload& p) {
            // The flag is optional, so there are three outcomes; testing p.is_grid alone would
            // take a present false for true.
            add(std::string("view.grid:") + (p.is_grid ? (*p.is_grid ? "true" : "false") : "<none>"));
        });
        _subs += AppEventSubscriptions::album_add([this, path](const NamePayload& p) { add("album.add:" + path(p.name)); });
        _subs += AppEventSubscriptions::album_edit([this, path](const AlbumEditPayload& p) {
            add("album.edit:" + path(p.name) + ">" + path(p.new_name));
        });
        _subs += AppEventSubscriptions::album_delete(
            [this, path](const NamePayload& p) { add("album.delete:" + path(p.name)); });
        _subs += AppEventSubscriptions::album_set_active(
            [this, path](const NamePayload& p) { add("album.set_active:" + path(p.name)); });
        _subs += AppEventSubscriptions::album_remove_photo([this, path](const AlbumPhotoPayload& p) {
            add("album.remove_photo:" + path(p.album_name) + "|" + path(p.photo_path));
        });
    }
    // In order of delivery to this recorder. When an earlier subscriber publishes from inside a
    // delivery, its request is listed before the one being delivered.
    std::vector<std::string> requests;
    void clear() { requests.clear(); }

private:
    void add(std::string request) { requests.push_back(std::move(request)); }
    EventSubscriptions _subs;
};

// FakeDialogs that also remember each text question's message and initial text.
class SidePanelDialogs : public FakeDialogs {
public:
    struct TextQuestion {
        std::string message, caption, initial_value;
    };
    std::vector<TextQuestion> text_questions;

    std::optional<std::string> text_entry(wxWindow* parent, const std::string& message, const std::string& caption,
                                          const std::string& initial_value) override {
        // Stored before the answer is fetched, so the question is kept even when the answer is a
        // cancel.
        text_questions.push_back({message, caption, initial_value});
        return FakeDialogs::text_entry(parent, message, caption, initial_value);
    }
};

class SidePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // Has to come before anything here subscribes, or it would drop the new objects'
        // subscriptions too.
        EventBus::instance().clear();
        source = home.path() / "photos";
        const fs::path data = ORVANTA_TEST_DATA;
        for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
                 {"Holidays", "astronaut.png"}, {"Holidays", "coffee.png"}, {"Work", "chelsea.png"}}) {
            ASSERT_TRUE(fs::exists(data / name)) << "missing test photo " << (data / name) << " (run scripts/setup)";
            fs::create_directories(source / folder);
            fs::copy_file(data / name, source / folder / name);
            photo_paths.push_back((source / folder / name).string());
        }
        app_config = std::make_unique<AppConfigManager>((home.path() / "config.json").string());
        // A known starting theme, set before the panel reads its colours.
        app_config->set_theme("dark");
        languages = std::make_unique<Languages>(*app_config);
        project = std::make_unique<ProjectManager>();
        photo_manager = std::make_unique<PhotoManager>(*project, ui_state, dialogs);
        album_controller = std::make_unique<AlbumController>(*project, dialogs);
        frame = new wxFrame(nullptr, wxID_ANY, "side panel", wxDefaultPosition, wxSize(360, 1000));
        findings = std::make_unique<AnalysisFindings>(*project);
        panel = new RightPanel(frame, *app_config, *project, *findings, *photo_manager, *album_controller, *languages,
                               ui_state, dialogs);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // Subscribed after the controllers and the panel, so handlers they registered before have
        // had the topic by the time the count rises.
        _subs += AppEventSubscriptions::photo_loaded([this](const NoPayload&) { ++loads; });
        recorder = std::make_unique<RequestRecorder>();
        frame->Show();
        pump_until([&] { return panel->IsShownOnScreen(); });
        pump_for(std::chrono::milliseconds(100));
    }
    void TearDown() override {
        // The recorder and the counter go first, so nothing published during the teardown reaches
        // them. Destroy() on a top-level window only schedules its deletion; pumping lets that
        // happen while the controllers handed to the panel still exist.
        recorder.reset();
        _subs.clear();
        frame->Destroy();
        pump_for(std::chrono::milliseconds(100));
        album_controller.reset();
        photo_manager.reset();
        EventBus::instance().clear();
    }

    // Points the project at the photo folder and waits until the first photo is shown.
    void open_photos() {
        project->set_source_directory(source.string());
        const int before = loads;
        AppEvents::project_set_source({source.string()});
        // The event has no payload to tell whether a picture came, so the bitmap is checked as
        // well. A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_TRUE(pump_until([&] { return loads > before && photo_manager->photo_bitmap().IsOk(); }))
            << "the photos did not load";
    }
    // Publishes through `publish` and waits for the "photo.loaded" that follows.
    template <typename Publish>
    void and_wait_for_load(Publish publish) {
        // Read before publishing, because the load may be delivered inside publish() itself.
        const int before = loads;
        publish();
        ASSERT_TRUE(pump_until([&] { return loads > before; })) << "no photo.loaded";
    }
    void switch_language(const std::string& code) {
        // The setting changes before the event goes out, so that handlers which read it while
        // relabelling find the new language. switch_theme keeps the same order.
        languages->set_language(code);
        AppEvents::language_changed({code});
    }
    void switch_theme(const std::string& name) {
        app_config->set_theme(name);
        AppEvents::theme_changed({name});
    }

    // Declared first, so it is built before and destroyed after the other members, and HOME points
    // to the scratch folder for their whole life.
    TempHome home;
    SidePanelDialogs dialogs;
    UIState ui_state;
    std::filesystem::path source;
    std::vector<std::string> photo_paths;  // in scan order
    std::unique_ptr<AppConfigManager> app_config;
    std::unique_ptr<Languages> languages;
    std::unique_ptr<ProjectManager> project;
    std::unique_ptr<AnalysisFindings> findings;
    std::unique_ptr<PhotoManager> photo_manager;
    std::unique_ptr<AlbumController> album_controller;
    // Owned by wx, as is the panel, its child: Destroy() in TearDown removes both, so neither is
    // deleted here.
    wxFrame* frame = nullptr;
    RightPanel* panel = nullptr;
    std::unique_ptr<RequestRecorder> recorder;
    int loads = 0;

private:
    EventSubscriptions _subs;
};

}  // namespace orvanta::testing
