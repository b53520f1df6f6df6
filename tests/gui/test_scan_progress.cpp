// The folder scan under its progress dialog in a real main window: the dialog's
// elapsed time runs although the scan sends no updates, its Cancel button stops
// the scan and keeps the photo list that was shown, and the window closes while
// a scan runs without waiting for it.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "app/progress_feedback.h"
#include "controllers/photo_manager.h"
#include "photo_test_support.h"
#include "project_commands_fixture.h"
#include "side_panel_fixture.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class ScanProgressTest : public ProjectCommandsTest {
protected:
    void SetUp() override {
        ProjectCommandsTest::SetUp();
        for (int i = 0; i < 3; ++i) write_bytes(shown_folder / ("old" + std::to_string(i) + ".jpg"), "x");
        for (int i = 0; i < 20; ++i) write_bytes(slow_folder / ("new" + std::to_string(i) + ".jpg"), "x");
        start();
        // A list on show before the slow scan, straight from the controller.
        photos().load_photos(shown_folder.string());
        ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().n_photos() == 3; }));
        photos().next_photo();
        shown_before = photos().all_photos();
        photos().set_scan_hook(ScanGate::hook(gate));
    }

    PhotoManager& photos() { return window->photo_list(); }
    wxProgressDialog* dialog() { return window->progress_feedback().general_progress_dialog(); }
    bool dialog_up() { return pump_until([&] { return dialog() && dialog()->IsShownOnScreen(); }); }
    // The dialog's elapsed time, as it shows it.
    std::string elapsed() {
        bool after_caption = false;
        for (wxWindow* child : dialog()->GetChildren()) {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (!text) continue;
            if (after_caption) return utf8(text->GetLabel());
            after_caption = text->GetLabel() == "Elapsed time:";
        }
        return "<no elapsed time>";
    }

    fs::path shown_folder = home.path() / "shown";
    fs::path slow_folder = home.path() / "slow";
    std::shared_ptr<ScanGate> gate = std::make_shared<ScanGate>();
    PhotoList shown_before;
};

}  // namespace

TEST_F(ScanProgressTest, CancelStopsTheScanAndTheListOnShowStays) {
    AppEvents::project_set_source({slow_folder.string()});
    ASSERT_TRUE(dialog_up());
    EXPECT_EQ(utf8(dialog()->GetTitle()), "Loading Photos");
    // The scan sends no updates; the clock runs all the same (it reads at least a
    // second at some point, whenever that is).
    ASSERT_TRUE(pump_until(
        [&] { return dialog() && elapsed().rfind("0:00:0", 0) == 0 && elapsed() != "0:00:00"; }, 10s));
    save_screenshot(dialog(), "scan_progress_running");
    EXPECT_TRUE(gate->holding());

    ASSERT_TRUE(press(dialog()->FindWindow(wxID_CANCEL)));
    ASSERT_TRUE(pump_until([&] { return !dialog() && photos().background_work() == 0; }));
    EXPECT_TRUE(gate->saw_stop());
    EXPECT_EQ(gate->entries(), 1) << "the scan went on after Cancel";
    pump_for(300ms);
    EXPECT_EQ(photos().all_photos(), shown_before);
    EXPECT_EQ(photos().viewable_photos(), shown_before);
    EXPECT_EQ(photos().current_index(), 1);
    EXPECT_TRUE(photos().is_settled());
    EXPECT_TRUE(window->IsEnabled()) << "the dialog's hold on the window outlived it";
}

// The close saves the project and goes, with the scan held in a folder: the
// scan notices and ends at the entry where it was, and the saved position is
// the one the project was about to show.
TEST_F(ScanProgressTest, TheWindowClosesWhileAScanRunsAndTheScanStops) {
    const std::string path = (projects / "slow.json").string();
    write_bytes(path, OrderedJson{{"source_directory", slow_folder.string()}, {"last_index", 7}}.dump());
    AppEvents::file_open({path});
    ASSERT_EQ(window->project().project_path(), path);
    ASSERT_TRUE(dialogs.messages.empty());
    ASSERT_TRUE(dialog_up());

    LogCapture log_lines;
    wxWeakRef<MainWindow> alive(window);
    window->Close();
    ASSERT_TRUE(pump_until([&] { return !alive; }));
    window = nullptr;
    EXPECT_TRUE(gate->saw_stop());
    EXPECT_EQ(gate->entries(), 1) << "the scan went on after the window closed";
    EXPECT_FALSE(log_lines.contains("did not stop in time")) << log_lines.text();
    ProjectManager saved;
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.get("last_index"), 7);
}
