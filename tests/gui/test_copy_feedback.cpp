// Long work as the user sees it on a real main window: the copy dialog with its
// count, the message boxes at the end (answered by FakeDialogs), the Cancel
// button, culling keys during a copy, closing the window while a copy runs (also
// with the real question box, photographed), and the general progress dialog,
// which only long work shows.

#include <fstream>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <filesystem>

#include "../unit/xmp_read_back.h"
#include "../unit/fifo_gate.h"
#include "app/copy_feedback.h"
#include "app/main_window.h"
#include "app/progress_feedback.h"
#include "controllers/photo_manager.h"
#include "copying/copy_manager.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "held_copy.h"
#include "modal_shot.h"
#include "model/project_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "ui/dialog_service.h"
#include "widgets/photo_panel.h"
#include "widgets/progress_dialog.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// select_photos(count) takes the first count names in this order, so a test that selects three
// gets astronaut, coffee and chelsea. There are ten names, and a count above ten would read past
// the end.
const char* const PHOTOS[] = {
    "astronaut.png", "coffee.png", "chelsea.png", "camera.png", "coins.png",
    "horse.png",     "moon.png",   "page.png",    "text.png",   "hubble_deep_field.jpg"};

// Runs a real main window on FakeDialogs and logs each copy event in `seen`, together with what
// the copy dialog showed at that moment. The tests then compare the log, the recorded message
// boxes and the folders under a temporary home.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is one instance shared by the whole test program, so it is cleared before the
        // window subscribes and again after the window has gone.
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen(); }));
        pump_for(300ms);
        // Subscribed after the window, so each event has been handled when it is recorded.
        subs += AppEventSubscriptions::copy_event([this](const EventDataPayload& payload) {
            // The pointer is null when no copy dialog is up. An entry such as "copy_finished | no
            // dialog" therefore shows that the window had already taken its dialog down by the
            // time this handler ran.
            const ProgressDialog* dialog = window->copy_feedback().progress_dialog();
            seen.push_back(payload.event.value_or("") + " | " +
                           (dialog ? dialog->message_label->GetLabel().utf8_string() : "no dialog"));
        });
        fs::create_directories(source);
        window->project().set_source_directory(source.string());
        window->project().set_destination_directory(destination.string());
    }
    void TearDown() override {
        // The recording handler reads `window`, so it is unsubscribed before the window is
        // destroyed.
        subs.clear();
        // A test that closes the window itself sets the pointer to null, which skips this call.
        // Destroy() on a top-level window only schedules the deletion, so the event loop has to
        // run afterwards for it to happen.
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }

    // Copies of the test photos in the source folder, selected into "Default".
    void select_photos(std::size_t count) {
        PhotoList photos;
        for (std::size_t i = 0; i < count; ++i) {
            // The photos lie one folder below the source, and the copy keeps that folder:
            // source/2023/coffee.png ends up as Default/2023/coffee.png in the destination.
            const fs::path photo = source / "2023" / PHOTOS[i];
            fs::create_directories(photo.parent_path());
            // copy_file throws when the target already exists, so the same photo can be selected
            // this way only once per test.
            fs::copy_file(fs::path(ORVANTA_TEST_DATA) / PHOTOS[i], photo);
            photos.push_back(photo.string());
        }
        window->project().add_selected_photos_2_album("Default", photos);
    }
    // After two photos, one FIFO per copy thread holds the copy until released.
    void select_held_copy(FifoGate& gate) {
        // The two real photos go in first and get copied, then every copy thread stops at a FIFO.
        // The log then stands still at three entries: the start, count 1 and count 2. Tests wait
        // for that size to know that the copy is running and held.
        select_photos(2);
        PhotoList held;
        for (std::size_t i = 0; i < CopyManager::pool_size(); ++i)
            held.push_back(gate.add((source / ("held" + std::to_string(i))).string()));
        window->project().add_selected_photos_2_album("Default", held);
    }
    // Looks at the last entry alone, and only at how it begins, because each entry goes on with "
    // | " and the dialog's text. An event logged after the end would make this false again.
    bool copy_ended() const {
        if (seen.empty()) return false;
        for (const char* end : {"copy_finished", "copy_cancelled", "copy_error"}) {
            if (seen.back().rfind(end, 0) == 0) return true;
        }
        return false;
    }

    TempHome home;
    // Both folders are built from `home`, so they have to be declared after it: members are
    // initialised in the order of declaration.
    const fs::path source = home.path() / "photos";
    const fs::path destination = home.path() / "dest";
    // Given to the window when it is made. TearDown destroys the window while the fixture's
    // members still exist.
    FakeDialogs dialogs;
    // Never deleted directly: the window goes through Destroy() or by closing itself.
    MainWindow* window = nullptr;
    EventSubscriptions subs;
    // One "event | dialog text" entry per copy event, in order of arrival.
    std::vector<std::string> seen;
};

}  // namespace

TEST_F(FeedbackTest, TheCopyDialogCountsFromOneToTheTotalThenCopyCompleteIsShown) {
    select_photos(10);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }, 20s));

    // The start shows the message without a count, then come ten counted entries and the end,
    // twelve in all. Comparing the whole list also proves that the counts arrive in order, with
    // none skipped or repeated, however many threads copy.
    std::vector<std::string> expected = {"copy_started | Copying photos..."};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("copy_progress | Copying photos... " + std::to_string(i) + "/10");
    expected.push_back("copy_finished | no dialog");
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "Finished copying photos.\n\n10 photos copied.");
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Complete");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_INFORMATION);
    // The copy is the photo with its decision added as XMP.
    EXPECT_GT(fs::file_size(destination / "Default/2023/coffee.png"),
              fs::file_size(source / "2023/coffee.png"));
    // A larger file shows only that something was added. Reading the XMP back shows that it is the
    // album, written as a hierarchical keyword.
    EXPECT_EQ(read_xmp((destination / "Default/2023/coffee.png").string()).hierarchical,
              std::vector<std::string>{"Orvanta|Default"});
}

TEST_F(FeedbackTest, FailedPhotosAreCountedAndTheFirstOnesNamedWithTheirReasons) {
    select_photos(3);
    // A file stands where the album's folder should be made.
    fs::create_directories(destination);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // copy starts. With a plain file named "Default" in place, no folder of that name can be made,
    // and all three photos fail.
    std::ofstream(destination / "Default") << "in the way";
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }, 20s));

    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string& message = dialogs.messages[0].message;
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Finished with Errors");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_WARNING);
    // rfind with position 0 matches only at the start, so this is a test for a prefix. The rest of
    // the text holds reasons that come from the system and is not compared word for word.
    EXPECT_EQ(message.rfind("\u26a0 0 photos copied, 3 could not be copied.\n\nFirst failures:\n", 0), 0u) << message;
    for (std::size_t i = 0; i < 3; ++i) {
        // Ends just before the reason, so the photo's full path is checked and the wording of the
        // reason is left open.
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
    // The order matters: the first case selects a photo that is still in the album when the second
    // begins, and the second has to take it out again to get an empty copy.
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
        // A fixed wait rather than one that stops at the first event, so that a surplus message or
        // event would have time to arrive and be counted below.
        pump_for(100ms);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].message, c.message);
        EXPECT_EQ(dialogs.messages[0].caption, c.caption);
        EXPECT_EQ(dialogs.messages[0].style, c.style);
        // One event means that the end was reported without a "copy_started" before it, which is
        // why no copy dialog came up.
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_EQ(window->copy_feedback().progress_dialog(), nullptr);
    }
    // Checked after both cases: neither the refused nor the empty copy made the destination
    // folder.
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(FeedbackTest, CopyEventsWithMissingOrOtherDataAreShownSoundly) {
    struct Case {
        EventDataPayload payload;
        std::string message;  // empty: no message box
    };
    // The reason is used only when it is a string. No data at all and the number 7 both read
    // "unknown", while an unknown event name or a missing one shows nothing.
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
        // Nothing pumps the event loop between the event and these checks, so the handlers, and
        // the box they show, have to run inside the copy_event call.
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.messages.empty());
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].message, c.message);
        }
    }
    // A count without a dialog changes nothing; with one, missing counts read 0.
    AppEvents::copy_event({"copy_started", std::nullopt});
    // "completed" is a string instead of a number and "total" is missing, so each falls back to 0
    // and the label reads "0/0".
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
    // Two real photos and one FIFO per thread. With a pool of 4, for example, the total is 6 and
    // the held dialog reads "2/6".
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
    // The button going grey is the sign that the click has been handled. The gate may open only
    // after that: released earlier, the held photos could finish and the copy would end as
    // "copy_finished".
    ASSERT_TRUE(pump_until([&] { return !dialog->cancel_button->IsEnabled(); }));
    gate.release();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }));

    EXPECT_EQ(seen.back(), "copy_cancelled | no dialog");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The two photos done before the cancel still count as copied; the held ones do not.
    EXPECT_EQ(dialogs.messages[0].message, "Copy operation was cancelled.\n\n2 photos copied.");
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Cancelled");
    EXPECT_FALSE(window->copier().is_running());
}

TEST_F(FeedbackTest, ClosingDuringACopyAsksNoKeepsItRunningYesCancelsAndClosesSilently) {
    FifoGate gate;
    select_held_copy(gate);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 3; }));
    // Turns null when the window is deleted, which the plain pointer would not show.
    wxWeakRef<MainWindow> alive(window);

    // Queued beforehand, because Close() asks its question before it returns.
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
    // Comes after Close(), so Close() has to return while the copy threads are still held; if it
    // waited for them, the test would hang here. Once released, they can end and the window can
    // go.
    gate.release();
    ASSERT_TRUE(pump_until([&] { return !alive; }));
    // The window has deleted itself, so TearDown must not destroy it again.
    window = nullptr;
    pump_for(300ms);
    // The two boxes are the two questions. A third would be the "Copy Cancelled" box, which must
    // not appear when the window is closing.
    ASSERT_EQ(dialogs.messages.size(), 2u) << dialogs.messages.back().message;
    EXPECT_EQ(dialogs.messages[1].caption, "Confirm Exit");
    // Yes goes on to the save dialog, which the earlier No never reached.
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    EXPECT_TRUE(fs::exists(home.settings_file()));
}

TEST_F(FeedbackTest, TheGeneralDialogIsModalAndAnAbortIsReportedOnceAtTheNextUpdate) {
    int cancels = 0;
    subs += AppEventSubscriptions::cancel_task([&](const NoPayload&) { ++cancels; });
    ProgressFeedback& feedback = window->progress_feedback();

    AppEvents::show_progress();
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr) << "not before the work has taken half a second";
    // The task counts as running from show_progress on, even while the dialog is still being held
    // back, so a null dialog does not mean that no work is going on.
    EXPECT_TRUE(feedback.task_running());
    ASSERT_TRUE(pump_until([&] { return feedback.general_progress_dialog() != nullptr; }));
    wxProgressDialog* first = feedback.general_progress_dialog();
    EXPECT_EQ(first->GetTitle(), "Please wait");
    EXPECT_EQ(first->GetMessage(), "Processing...");
    // Watches the first dialog, which the next event deletes before the call returns. `first` must
    // not be used after that.
    wxWeakRef<wxProgressDialog> first_alive(first);
    AppEvents::show_progress({"Analyzing Photos", "Starting analysis..."});
    EXPECT_FALSE(first_alive) << "a new task replaces the dialog that is up at once";
    wxProgressDialog* dialog = feedback.general_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Analyzing Photos");
    EXPECT_FALSE(window->IsEnabled()) << "the other windows take no input";

    AppEvents::update_progress(UpdateProgressPayload(30, "Analyzed 3 of 10 photos"));
    EXPECT_EQ(dialog->GetValue(), 30);
    EXPECT_EQ(dialog->GetMessage(), "Analyzed 3 of 10 photos");
    save_screenshot(dialog, "general_progress_dialog");

    // The abort button of wxProgressDialog carries the standard id wxID_CANCEL, which is how it is
    // found without access to the dialog's members.
    wxWindow* abort = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(abort, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(abort->GetScreenRect().GetPosition() + abort->GetSize() / 2);
    pump_for(100ms);
    sim.MouseClick();
    // A disabled button shows that the dialog has taken the click, so the count of 0 below is not
    // just a click still on its way.
    ASSERT_TRUE(pump_until([&] { return !abort->IsEnabled(); }));
    EXPECT_EQ(cancels, 0) << "noticed only at the next update";

    // This update is where the abort is noticed: the dialog goes, cancel_task is sent once and the
    // main window takes input again. The value 40 is never shown.
    AppEvents::update_progress(UpdateProgressPayload(40));
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(window->IsEnabled());
    // Work may send more updates before it learns of the cancel. They bring no dialog back and
    // report no second cancel.
    AppEvents::update_progress(UpdateProgressPayload(50, "late"));
    AppEvents::hide_progress();
    EXPECT_EQ(cancels, 1);
}

// Work that ends within half a second, by "hide.progress" or by reaching 100,
// never shows the dialog, and the window takes input all along.
TEST_F(FeedbackTest, ShortWorkShowsNoDialog) {
    ProgressFeedback& feedback = window->progress_feedback();
    int dialogs_seen = 0;
    // Looks every 20 ms while the event loop is pumped, because a dialog that came and went
    // between two checks in the test body would be missed.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Counts ticks rather than dialogs: one dialog up for 100 ms would add about five. A
        // disabled main window counts too, even with no dialog in sight.
        if (feedback.general_progress_dialog() || !window->IsEnabled()) ++dialogs_seen;
    });
    watch.Start(20);
    for (const bool by_value : {false, true}) {
        SCOPED_TRACE(by_value ? "ended by reaching 100" : "ended by hide.progress");
        AppEvents::show_progress({"Filtering Photos", "Updating photo list..."});
        pump_for(300ms);
        if (by_value) {
            AppEvents::update_progress(UpdateProgressPayload(100));
            // 300 ms and 700 ms make a full second since the start, well past the half second
            // after which the dialog would appear, so a delay left running would be caught.
            pump_for(700ms);
            // Reaching 100 keeps the dialog away but does not end the task; hide_progress does
            // that.
            EXPECT_TRUE(feedback.task_running());
        }
        AppEvents::hide_progress();
        EXPECT_FALSE(feedback.task_running());
        // Waits out the half second again, so that a dialog still due after hide_progress would
        // show up in the count.
        pump_for(700ms);
    }
    watch.Stop();
    EXPECT_EQ(dialogs_seen, 0);
}

TEST_F(FeedbackTest, TheGeneralDialogHidesItselfAt100AndHideProgressDestroysIt) {
    ProgressFeedback& feedback = window->progress_feedback();
    AppEvents::show_progress({"Scanning", std::nullopt});
    ASSERT_TRUE(pump_until([&] { return feedback.general_progress_dialog() != nullptr; }));
    wxProgressDialog* dialog = feedback.general_progress_dialog();
    EXPECT_EQ(dialog->GetMessage(), "Processing...");
    // A value above 100 is treated like 100: the dialog hides.
    AppEvents::update_progress(UpdateProgressPayload(250));
    // At once, before the window manager has framed the new dialog, and for good.
    EXPECT_FALSE(dialog->IsShown());
    pump_for(500ms);
    // Still the same object: at 100 the dialog is hidden and kept, and hide_progress destroys it.
    // The main window has to take input already in between.
    ASSERT_EQ(feedback.general_progress_dialog(), dialog);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(window->IsEnabled());
    AppEvents::hide_progress();
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
    // With no dialog up, a second hide and a late update, even one with a value below zero, do
    // nothing.
    AppEvents::hide_progress();
    AppEvents::update_progress(UpdateProgressPayload(-5));
    EXPECT_EQ(feedback.general_progress_dialog(), nullptr);
}

TEST_F(FeedbackTest, TheFocusGoesBackWhereItWasWhenTheGeneralDialogGoes) {
    // The focus has to be on the panel before the dialog comes up, as this is the place it must
    // return to.
    window->photo_panel->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window->photo_panel; }));
    AppEvents::show_progress({"Scanning", std::nullopt});
    ASSERT_TRUE(pump_until([&] {
        const wxProgressDialog* dialog = window->progress_feedback().general_progress_dialog();
        return dialog && dialog->IsShownOnScreen();
    }));
    AppEvents::show_progress({"Updating", std::nullopt});  // a replacement keeps the first focus
    pump_for(200ms);
    AppEvents::hide_progress();
    // The focus comes back through window events, so it is waited for rather than checked at once.
    // Had the replacement remembered the focus anew, it could have pointed into the first dialog,
    // which no longer exists.
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window->photo_panel; }));
}

// Keys typed into the dialog of long work go to the key handler first, so that
// culling keys pressed during a long recompute are not lost to the dialog.
TEST_F(FeedbackTest, KeysPressedInTheGeneralDialogReachTheKeyHandler) {
    ProgressFeedback& feedback = window->progress_feedback();
    std::vector<int> keys;
    feedback.set_key_handler([&](wxKeyEvent& event) {
        keys.push_back(event.GetKeyCode());
        return event.GetKeyCode() != WXK_ESCAPE;
    });
    AppEvents::show_progress({"Filtering Photos", "Updating photo list..."});
    ASSERT_TRUE(pump_until([&] {
        wxProgressDialog* dialog = feedback.general_progress_dialog();
        // Simulated keys go to whichever window has the keyboard. Before the dialog is active they
        // would land in the main window and prove nothing about the dialog.
        return dialog && dialog->IsShownOnScreen() && dialog->IsActive();
    }));
    wxUIActionSimulator sim;
    // The element type is spelled out because a character and a wxWidgets key constant have
    // different types, from which no common list type can be deduced.
    for (const int key : std::vector<int>{'S', WXK_RIGHT, 'D'}) {
        sim.Char(key);
        pump_for(100ms);
    }
    EXPECT_EQ(keys, (std::vector<int>{'S', WXK_RIGHT, 'D'}));
    AppEvents::hide_progress();
}

// The copy runs while the user goes on culling: the copy dialog does not take the
// keyboard, and Space or Return, typed on the main window or in the dialog once
// it has been clicked, never cancel the copy.
TEST_F(FeedbackTest, CullingGoesOnDuringACopyAndSpaceOrReturnNeverCancelIt) {
    FifoGate gate;
    select_held_copy(gate);
    PhotoManager& photos = window->photo_list();
    // These paths are only list entries for culling and name no real files; the running copy works
    // on the photos selected above.
    photos.on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg"});
    ASSERT_TRUE(
        pump_until([&] { return photos.current_index() == 0 && photos.is_settled() && window->IsActive(); }));
    window->photo_panel->SetFocus();
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 3; }));
    ProgressDialog* dialog = window->copy_feedback().progress_dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    // Gives the copy dialog time to take the keyboard, if it were going to, before the next two
    // checks.
    pump_for(300ms);
    EXPECT_TRUE(window->IsActive()) << "the copy dialog took the keyboard";
    EXPECT_FALSE(dialog->IsActive());

    wxUIActionSimulator sim;
    auto press = [&](int key) {
        sim.Char(key);
        pump_for(150ms);
    };
    // The album also holds the photos being copied, so the tests look at its last entry, the one
    // added most recently.
    auto album = [&] { return window->project().get_album_photos("Default"); };
    // S selects a.jpg and moves on to b.jpg, D rejects that and moves on to c.jpg, Right goes to
    // d.jpg and Left back to c.jpg. Space and Return change nothing, which leaves index 2.
    press('S');
    press('D');
    press(WXK_RIGHT);
    press(WXK_LEFT);
    press(WXK_SPACE);
    press(WXK_RETURN);
    EXPECT_EQ(album().back(), "/s/a.jpg");
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/s/b.jpg"});
    EXPECT_EQ(photos.current_index(), 2);

    // Clicked, the dialog takes the keys: the culling keys still work there.
    sim.MouseMove(dialog->message_label->GetScreenRect().GetPosition() + wxPoint(5, 5));
    pump_for(100ms);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return dialog->IsActive(); }));
    // The hardest case: a focused button is normally pressed by Space or Return, and here that
    // button would cancel the copy.
    dialog->cancel_button->SetFocus();
    pump_for(100ms);
    press(WXK_SPACE);
    press(WXK_RETURN);
    press('S');
    press(WXK_RIGHT);
    // S in the dialog selected c.jpg and moved on to d.jpg, index 3. That is the last photo, so
    // Right stays there.
    EXPECT_EQ(album().back(), "/s/c.jpg");
    EXPECT_EQ(photos.current_index(), 3);

    EXPECT_TRUE(window->copier().is_running()) << "Space or Return cancelled the copy";
    // A cancel disables this button, so its being enabled shows that no cancel has been asked for,
    // even one that the held copy could not act on yet.
    EXPECT_TRUE(dialog->cancel_button->IsEnabled());
    gate.release();
    ASSERT_TRUE(pump_until([&] { return copy_ended(); }));
    EXPECT_EQ(seen.back().rfind("copy_finished", 0), 0u) << seen.back();
}

// What the end box says, from the final event's counts: the photos already
// there are not counted as copied, and the photos copied without their
// decision and the failed ones are named with their reasons.
TEST_F(FeedbackTest, TheEndBoxTellsWhatWasCopiedAlreadyThereWithoutItsDecisionAndFailed) {
    // The outer braces make an array and the inner ones its single object, since nlohmann::json
    // reads a list of string-keyed pairs as an object.
    const nlohmann::json undecided = {{{"src", "/card/c.jpg"}, {"reason", "cannot write XMP into /d/c.jpg"}}};
    const nlohmann::json failures = {{{"src", "/card/f.jpg"}, {"reason", "No space left on device"}}};
    struct Case {
        std::string event;
        nlohmann::json data;
        std::string message;
        std::string caption;
        long style;
    };
    // Photos copied are "success" less "already_there": 6 - 4 = 2, 5 - 1 = 4 and, when cancelled,
    // 3 - 1 = 2. Photos without their decision stay in that count, as in the second case with 3
    // copied and 1 of them undecided. One undecided photo is enough for the warning caption. A
    // cancelled copy does not mention its 7 failed photos, and lines whose count is zero are left
    // out.
    const Case cases[] = {
        {"copy_finished",
         {{"success", 6}, {"failed", 0}, {"total", 6}, {"already_there", 4}, {"without_decision", 0}},
         "Finished copying photos.\n\n2 photos copied.\n4 were already there (not written again).",
         "Copy Complete",
         wxOK | wxICON_INFORMATION},
        {"copy_finished",
         {{"success", 3},
          {"failed", 0},
          {"total", 3},
          {"already_there", 0},
          {"without_decision", 1},
          {"undecided", undecided}},
         "Finished copying photos.\n\n3 photos copied.\n\n\u26a0 1 copied without their decision:\n"
         "\u2022 /card/c.jpg: cannot write XMP into /d/c.jpg",
         "Copy Finished with Errors",
         wxOK | wxICON_WARNING},
        {"copy_finished",
         {{"success", 5},
          {"failed", 1},
          {"total", 6},
          {"already_there", 1},
          {"without_decision", 1},
          {"undecided", undecided},
          {"failures", failures}},
         "\u26a0 4 photos copied, 1 could not be copied.\n1 were already there (not written "
         "again).\n\n\u26a0 1 "
         "copied without their decision:\n\u2022 /card/c.jpg: cannot write XMP into /d/c.jpg\n\nFirst "
         "failures:\n"
         "\u2022 /card/f.jpg: No space left on device",
         "Copy Finished with Errors",
         wxOK | wxICON_WARNING},
        {"copy_cancelled",
         {{"success", 3}, {"failed", 7}, {"total", 10}, {"already_there", 1}, {"without_decision", 0}},
         "Copy operation was cancelled.\n\n2 photos copied.\n1 were already there (not written again).",
         "Copy Cancelled",
         wxOK | wxICON_WARNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.messages.clear();
        AppEvents::copy_event({c.event, c.data});
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].message, c.message);
        EXPECT_EQ(dialogs.messages[0].caption, c.caption);
        EXPECT_EQ(dialogs.messages[0].style, c.style);
    }
}

// The album "2023" of a destination that is the source folder itself would
// land on the originals: the copy is refused, naming both folders.
TEST_F(FeedbackTest, ADestinationInsideTheSourceIsRefusedNamingBothFolders) {
    select_photos(2);
    // This folder does not exist, so the overlap has to be recognised from the paths alone.
    const std::string inside = (source / "export").string();
    window->project().set_destination_directory(inside);
    AppEvents::edit_copy();
    pump_for(100ms);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(
        dialogs.messages[0].message,
        "The destination folder and the source folder overlap: they are the same folder, or one lies inside "
        "the other. The copy would write over the original photos, so nothing was copied.\n\nSource: " +
            source.string() + "\nDestination: " + inside +
            "\n\nChoose a destination folder outside the source folder.");
    EXPECT_EQ(dialogs.messages[0].caption, "Copy Error");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_ERROR);
    // The refusal is the sole event: no copy was started and no copy dialog came up.
    EXPECT_EQ(seen, std::vector<std::string>{"copy_error | no dialog"});
    EXPECT_FALSE(fs::exists(inside));
}

// Closing during a copy asks with the real question box: it comes up in front of
// the copy dialog, which stays on top of everything else. No (the default) keeps
// the window open and the copy running.
TEST(CopyCloseQuestion, ComesUpInFrontOfTheCopyDialog) {
    EventBus::instance().clear();
    TempHome home;
    // Shows real message boxes, which block until they are answered, so a ModalShot has to be
    // waiting before each one opens.
    WxDialogService real_dialogs;
    MainWindow* window = shown_main_window(real_dialogs);
    FifoGate gate;
    select_held_photos(*window, home.path(), gate);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] {
        const ProgressDialog* dialog = window->copy_feedback().progress_dialog();
        return dialog && dialog->IsShownOnScreen();
    }));
    // Leaves the window manager time to place the copy dialog before the stacking order is read.
    pump_for(500ms);

    ModalShot shot("copy_close_question", "Confirm Exit", "Return");  // Return: No, the default
    wxWeakRef<MainWindow> alive(window);
    window->Close();
    // Checked without pumping: the question runs inside Close(), so the shot has been taken and
    // the box answered by the time that returns.
    ASSERT_TRUE(shot.taken);
    // The titles run from the rearmost window to the front one, so a larger index means nearer to
    // the user.
    const auto& order = shot.stacking;
    const auto question = std::find(order.begin(), order.end(), "Confirm Exit");
    const auto copy = std::find(order.begin(), order.end(), "Copying Photos");
    // A title that is missing gives end(), which would count as the largest index and let the
    // comparison below pass, so both are checked first.
    ASSERT_NE(question, order.end());
    ASSERT_NE(copy, order.end());
    EXPECT_GT(question - order.begin(), copy - order.begin()) << "the question is behind the copy dialog";
    pump_for(200ms);
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->copier().is_running());

    // The copy's end shows its own box, answered by this shot.
    ModalShot end("copy_cancelled_after_question", "Copy Cancelled", "Escape");
    // Cancelled while the threads are still held; with the gate opened first, the copy could
    // finish and a box with another caption would come up.
    window->copier().cancel_copy();
    gate.release();
    // Waits for both: the box has to be answered and the copier has to have stopped before the
    // window is destroyed.
    EXPECT_TRUE(pump_until([&] { return end.taken && !window->copier().is_running(); }, 20s));
    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}
