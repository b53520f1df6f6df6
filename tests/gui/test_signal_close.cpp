// The close of a program told to end (SIGTERM, SIGINT), on a real main window:
// nothing is asked, a running copy is cancelled, unsaved work goes to the
// recovery copy, the settings are written, and a dialog that is up, the
// toolkit's own message box included, is answered so that the window can go.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <filesystem>
#include <thread>

#include "../unit/test_support.h"
#include "events.h"
#include "fake_dialogs.h"
#include "held_copy.h"
#include "temp_home.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

TEST(SignalClose, ACopyIsCancelledTheUnsavedWorkKeptAndNothingAsked) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    wxWeakRef<MainWindow> window(shown_main_window(dialogs));
    FifoGate gate;
    const PhotoList held = select_held_photos(*window, home.path(), gate);
    AppEvents::edit_copy();
    ASSERT_TRUE(window->copier().is_running());
    ASSERT_TRUE(window->project().project_path().empty());

    LogCapture log;
    // The held copies are let go once the close has begun; the window waits for them.
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(300ms);
        gate.release();
    });
    window->close_on_signal("SIGTERM");
    window->close_on_signal("SIGTERM");  // a second signal while closing changes nothing
    ASSERT_TRUE(pump_until([&] { return !window; }, 20s));
    releaser.join();
    pump_for(200ms);

    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].message;
    EXPECT_TRUE(dialogs.titles.empty()) << "a file dialog was shown: " << dialogs.titles[0];
    std::string error;
    const auto kept = ProjectManager::read_project_file(
        (home.settings_file().parent_path() / "recovery.json").string(), error);
    ASSERT_TRUE(kept) << error;
    ASSERT_EQ(kept->albums.size(), 1u);
    EXPECT_EQ(kept->albums[0].photos, held);
    EXPECT_TRUE(fs::exists(home.settings_file()));
    EXPECT_TRUE(log.contains("Received SIGTERM: closing in order")) << log.text();
    EXPECT_TRUE(log.contains("Copy cancelled: ")) << log.text();
    EXPECT_TRUE(log.contains("Closing after SIGTERM: the work is in " +
                             (home.settings_file().parent_path() / "recovery.json").string()))
        << log.text();
    EventBus::instance().clear();
}

// The toolkit's message box runs the desktop's own loop; a dialog of ours runs
// the toolkit's. Either is answered with Cancel when the signal comes.
TEST(SignalClose, ADialogThatIsUpIsAnsweredAndTheWindowGoes) {
    for (const bool message_box : {true, false}) {
        SCOPED_TRACE(message_box ? "the toolkit's message box" : "a dialog of ours");
        EventBus::instance().clear();
        TempHome home;
        WxDialogService real_dialogs;
        wxWeakRef<MainWindow> window(shown_main_window(real_dialogs));
        wxTimer signal;
        signal.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (window) window->close_on_signal("SIGINT");
        });
        signal.StartOnce(1500);
        const auto shown = std::chrono::steady_clock::now();
        int answer = 0;
        if (message_box) {
            answer = real_dialogs.message_box(window, "Waiting for an answer", "Held Box",
                                              wxYES_NO | wxICON_QUESTION);
        } else {
            wxDialog held(window, wxID_ANY, "Held Dialog");
            answer = held.ShowModal();
        }
        EXPECT_GE(std::chrono::steady_clock::now() - shown, 1s) << "the dialog was not up";
        EXPECT_TRUE(answer == wxID_CANCEL || answer == wxCANCEL) << answer;
        EXPECT_TRUE(pump_until([&] { return !window; }, 10s)) << "the window stayed";
        pump_for(200ms);
        EXPECT_TRUE(fs::exists(home.settings_file()));
    }
    EventBus::instance().clear();
}

namespace {

// Answers the first message box by sending the window the signal, as if it came
// while the box was up, and then cancels the box, as the close does.
class SignalDuringQuestion : public FakeDialogs {
public:
    MainWindow* window = nullptr;
    int message_box(wxWindow* parent, const std::string& message, const std::string& caption,
                    long style) override {
        FakeDialogs::message_box(parent, message, caption, style);
        if (window) window->close_on_signal("SIGTERM");
        return wxCANCEL;
    }
};

}  // namespace

// The start asks whether to restore unsaved work of an earlier run; the signal
// comes while it asks. Neither that work nor the last project's file, to which
// the empty document of the start is bound, may be lost.
TEST(SignalClose, DuringTheStartsRecoveryQuestionNothingIsLost) {
    EventBus::instance().clear();
    TempHome home;
    const fs::path settings_folder = home.settings_file().parent_path();
    fs::create_directories(settings_folder);
    ProjectData last;
    last.rejected = {"/photos/rejected.jpg"};
    std::string error;
    const std::string last_project = (home.path() / "last.json").string();
    ASSERT_TRUE(ProjectManager::write_project_file(last_project, last, error)) << error;
    ProjectData unsaved;
    unsaved.rejected = {"/photos/unsaved.jpg"};
    const std::string recovery = (settings_folder / "recovery.json").string();
    ASSERT_TRUE(ProjectManager::write_project_file(recovery, unsaved, error)) << error;
    write_bytes(home.settings_file(), "{\"last_project_path\": \"" + last_project + "\"}");
    const std::string last_bytes = read_bytes(last_project);
    const std::string recovery_bytes = read_bytes(recovery);

    SignalDuringQuestion dialogs;
    wxWeakRef<MainWindow> window(new MainWindow(dialogs, test_eye_check()));
    dialogs.window = window;
    window->Show();
    ASSERT_TRUE(pump_until([&] { return !window; }, 10s)) << "the window stayed";
    pump_for(200ms);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Restore Unsaved Work");
    EXPECT_EQ(read_bytes(recovery), recovery_bytes) << "the unsaved work was let go";
    EXPECT_EQ(read_bytes(last_project), last_bytes) << "the last project's file was written over";
    EventBus::instance().clear();
}
