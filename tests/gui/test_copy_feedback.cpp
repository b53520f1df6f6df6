// Long work as the user sees it on a real main window: the copy dialog with its
// count, the message boxes at the end (answered by FakeDialogs), the Cancel
// button, closing the window while a copy runs, and the general progress dialog.

#include <fstream>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <filesystem>

#include "../unit/fifo_gate.h"
#include "controllers/copy_manager.h"
#include "copy_feedback.h"
#include "events.h"
#include "fake_dialogs.h"
#include "test_eye_check.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "model/project_manager.h"
#include "progress_feedback.h"
#include "temp_home.h"
#include "widgets/photo_panel.h"
#include "widgets/progress_dialog.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

const char* const PHOTOS[] = {
    "astronaut.png", "coffee.png", "chelsea.png", "camera.png", "coins.png",
    "horse.png",     "moon.png",   "page.png",    "text.png",   "hubble_deep_field.jpg"};

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen(); }));
        pump_for(300ms);
        // Subscribed after the window, so each event has been handled when it is recorded.
        subs += AppEventSubscriptions::copy_event([this](const EventDataPayload& payload) {
            const ProgressDialog* dialog = window->copy_feedback().progress_dialog();
            seen.push_back(payload.event.value_or("") + " | " +
                           (dialog ? dialog->message_label->GetLabel().utf8_string() : "no dialog"));
        });
        fs::create_directories(source);
        window->project().set_source_directory(source.string());
        window->project().set_destination_directory(destination.string());
    }
    void TearDown() override {
        subs.clear();
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }

    // Copies of the test photos in the source folder, selected into "Default".
    void select_photos(std::size_t count) {
        PhotoList photos;
        for (std::size_t i = 0; i < count; ++i) {
            const fs::path photo = source / "2023" / PHOTOS[i];
            fs::create_directories(photo.parent_path());
            fs::copy_file(fs::path(ORVANTA_TEST_DATA) / PHOTOS[i], photo);
            photos.push_back(photo.string());
        }
        window->project().add_selected_photos_2_album("Default", photos);
    }
    // After two photos, one FIFO per copy thread holds the copy until released.
    void select_held_copy(FifoGate& gate) {
        select_photos(2);
        PhotoList held;
        for (std::size_t i = 0; i < CopyManager::pool_size(); ++i)
            held.push_back(gate.add((source / ("held" + std::to_string(i))).string()));
        window->project().add_selected_photos_2_album("Default", held);
    }
    bool copy_ended() const {
        if (seen.empty()) return false;
        for (const char* end : {"copy_finished", "copy_cancelled", "copy_error"}) {
            if (seen.back().rfind(end, 0) == 0) return true;
        }
        return false;
    }

    TempHome home;
    const fs::path source = home.path() / "photos";
    const fs::path destination = home.path() / "dest";
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    EventSubscriptions subs;
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(FeedbackTest, TheCopyDialogCountsFromOneToTheTotalThenCopyCompleteIsShown) {
    select_photos(10);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }, 20s));

    std::vector<std::string> expected = {"copy_started | Copying photos..."};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("copy_progress | Copying photos... " + std::to_string(i) + "/10");
    expected.push_back("copy_finished | no dialog");
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Finished copying photos.\n\n10 photos copied.");
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Complete");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(fs::file_size(destination / "Default/2023/coffee.png"),
              fs::file_size(source / "2023/coffee.png"));
}

TEST_F(FeedbackTest, FailedPhotosAreCountedAndTheFirstOnesNamedWithTheirReasons) {
    select_photos(3);
    // A file stands where the album's folder should be made.
    fs::create_directories(destination);
    std::ofstream(destination / "Default") << "in the way";
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }, 20s));

    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string& message = dialogs.messages[0].message;
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Finished with Errors");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_WARNING);
    EXPECT_EQ(message.rfind("\u26a0 0 photos copied, 3 could not be copied.\n\nFirst failures:\n", 0), 0u) << message;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string line = "\u2022 " + (source / "2023" / PHOTOS[i]).string() + ": ";
        EXPECT_NE(message.find(line), std::string::npos) << line;
    }
}

TEST_F(FeedbackTest, ARefusedOrEmptyCopyShowsOnlyItsMessage) {
    struct Case {
        std::string destination;
        bool with_photo;
        std::string message;
        std::string caption;
        long style;
    };
    const Case cases[] = {
        {"", true, "Please select a destination directory first.", "Copy Error", wxOK | wxICON_ERROR},
        {destination.string(), false, "Finished copying photos.\n\n0 photos copied.", "Copy Complete", wxOK | wxICON_INFORMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        window->project().set_destination_directory(c.destination);
        if (c.with_photo) select_photos(1);
        if (!c.with_photo)
            window->project().remove_photo_from_all_albums((source / "2023" / PHOTOS[0]).string());
        dialogs.messages.clear();
        seen.clear();
        AppEvents::edit_copy();
        pump_for(100ms);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].message, c.message);
        EXPECT_EQ(dialogs.messages[0].caption, c.caption);
        EXPECT_EQ(dialogs.messages[0].style, c.style);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(window->copy_feedback().progress_dialog(), nullptr);
    }
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(FeedbackTest, CopyEventsWithMissingOrOtherDataAreShownSoundly) {
    struct Case {
        EventDataPayload payload;
        std::string message;  // empty: no message box
    };
    const Case cases[] = {
        {{"copy_error", nlohmann::json{{"reason", "disk on fire"}}},
         "An error occurred while copying photos: disk on fire"},
        {{"copy_error", std::nullopt}, "An error occurred while copying photos: unknown"},
        {{"copy_error", nlohmann::json{{"reason", 7}}}, "An error occurred while copying photos: unknown"},
        {{"copy_progress", std::nullopt}, ""},
        {{"copy_cancelled", std::nullopt}, "Copy operation was cancelled."},
        {{"copy_paused", nlohmann::json::object()}, ""},
        {{std::nullopt, std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.event.value_or("<none>"));
        dialogs.messages.clear();
        AppEvents::copy_event(c.payload);
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].message, c.message);
        }
    }
    // A count without a dialog changes nothing; with one, missing counts read 0.
    AppEvents::copy_event({"copy_started", std::nullopt});
    AppEvents::copy_event({"copy_progress", nlohmann::json{{"completed", "three"}}});
    EXPECT_EQ(seen.back(), "copy_progress | Copying photos... 0/0");
    AppEvents::copy_event({"copy_cancelled", std::nullopt});
    EXPECT_EQ(dialogs.messages.back().caption, "Copy Cancelled");
    EXPECT_EQ(dialogs.messages.back().style, wxOK | wxICON_WARNING);
    EXPECT_EQ(window->copy_feedback().progress_dialog(), nullptr);
}

TEST_F(FeedbackTest, TheDialogsCancelButtonCancelsTheCopyAndItsEndClosesTheDialog) {
    FifoGate gate;
    select_held_copy(gate);
    AppEvents::edit_copy();
    const std::string total = std::to_string(2 + CopyManager::pool_size());
    ASSERT_TRUE(pump_until([&] { return seen.size() == 3; }));
    ProgressDialog* dialog = window->copy_feedback().progress_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Copying Photos");
    EXPECT_EQ(dialog->message_label->GetLabel(), "Copying photos... 2/" + total);
    EXPECT_TRUE(window->IsEnabled()) << "the copy dialog is not modal";
    save_screenshot(dialog, "copy_dialog");

    wxUIActionSimulator sim;
    sim.MouseMove(dialog->cancel_button->GetScreenRect().GetPosition() +
                  dialog->cancel_button->GetSize() / 2);
    pump_for(100ms);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return !dialog->cancel_button->IsEnabled(); }));
    gate.release();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }));

    EXPECT_EQ(seen.back(), "copy_cancelled | no dialog");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Copy operation was cancelled.");
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Cancelled");
    EXPECT_FALSE(window->copier().is_running());
}

TEST_F(FeedbackTest, ClosingDuringACopyAsksNoKeepsItRunningYesCancelsAndClosesSilently) {
    FifoGate gate;
    select_held_copy(gate);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 3; }));
    wxWeakRef<MainWindow> alive(window);

    dialogs.message_answers.push_back(wxNO);
    window->Close();
    pump_for(200ms);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(window->copier().is_running());
    EXPECT_NE(window->copy_feedback().progress_dialog(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "A copy operation is in progress. Are you sure you want to exit?");
    EXPECT_EQ(dialogs.messages[0].caption, "Confirm Exit");
    EXPECT_EQ(dialogs.messages[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    EXPECT_TRUE(dialogs.titles.empty()) << "nothing is saved on No";

    dialogs.message_answers.push_back(wxYES);
    window->Close();
    gate.release();
    ASSERT_TRUE(pump_until([&] { return !alive; }));
    window = nullptr;
    pump_for(300ms);
    ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.messages.back().message;
    EXPECT_EQ(dialogs.messages[1].caption, "Confirm Exit");
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    EXPECT_TRUE(fs::exists(home.settings_file()));
}

TEST_F(FeedbackTest, TheGeneralDialogIsModalAndAnAbortIsReportedOnceAtTheNextUpdate) {
    int cancels = 0;
    subs += AppEventSubscriptions::cancel_task([&](const NoPayload&) { ++cancels; });
    ProgressFeedback& feedback = window->progress_feedback();

    AppEvents::show_progress();
    wxProgressDialog* first = feedback.general_progress_dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTitle(), "Please wait");
    EXPECT_EQ(first->GetMessage(), "Processing...");
    wxWeakRef<wxProgressDialog> first_alive(first);
    AppEvents::show_progress({"Analyzing Photos", "Starting analysis..."});
    EXPECT_FALSE(first_alive) << "a new dialog replaces the one shown";
    wxProgressDialog* dialog = feedback.general_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Analyzing Photos");
    EXPECT_FALSE(window->IsEnabled()) << "the other windows take no input";

    AppEvents::update_progress(UpdateProgressPayload(30, "Analyzed 3 of 10 photos"));
    EXPECT_EQ(dialog->GetValue(), 30);
    EXPECT_EQ(dialog->GetMessage(), "Analyzed 3 of 10 photos");
    save_screenshot(dialog, "general_progress_dialog");

    wxWindow* abort = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(abort, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(abort->GetScreenRect().GetPosition() + abort->GetSize() / 2);
    pump_for(100ms);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return !abort->IsEnabled(); }));
    EXPECT_EQ(cancels, 0) << "noticed only at the next update";

    AppEvents::update_progress(UpdateProgressPayload(40));
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(window->IsEnabled());
    AppEvents::update_progress(UpdateProgressPayload(50, "late"));
    AppEvents::hide_progress();
    EXPECT_EQ(cancels, 1);
}

TEST_F(FeedbackTest, TheGeneralDialogHidesItselfAt100AndHideProgressDestroysIt) {
    ProgressFeedback& feedback = window->progress_feedback();
    AppEvents::show_progress({"Scanning", std::nullopt});
    wxProgressDialog* dialog = feedback.general_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetMessage(), "Processing...");
    AppEvents::update_progress(UpdateProgressPayload(250));
    // At once, before the window manager has framed the new dialog, and for good.
    EXPECT_FALSE(dialog->IsShown());
    pump_for(500ms);
    ASSERT_EQ(feedback.general_progress_dialog(), dialog);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(window->IsEnabled());
    AppEvents::hide_progress();
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
    AppEvents::hide_progress();
    AppEvents::update_progress(UpdateProgressPayload(-5));
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
}

TEST_F(FeedbackTest, TheFocusGoesBackWhereItWasWhenTheGeneralDialogGoes) {
    window->photo_panel->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window->photo_panel; }));
    AppEvents::show_progress({"Scanning", std::nullopt});
    ASSERT_TRUE(pump_until([&] { return window->progress_feedback().general_progress_dialog()->IsShownOnScreen(); }));
    AppEvents::show_progress({"Updating", std::nullopt});  // a replacement keeps the first focus
    pump_for(200ms);
    AppEvents::hide_progress();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window->photo_panel; }));
}
