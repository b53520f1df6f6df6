// The folder scan under its progress dialog in a real main window: the dialog's
// elapsed time runs although the scan sends no updates, its Cancel button stops
// the scan and keeps the photo list that was shown.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "controllers/photo_manager.h"
#include "photo_test_support.h"
#include "progress_feedback.h"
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
        ASSERT_TRUE(pump_until([&] { return photos().is_settled() && photos().n_photos == 3; }));
        photos().next_photo();
        shown_before = photos().all_photos;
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
    EXPECT_EQ(photos().all_photos, shown_before);
    EXPECT_EQ(photos().viewable_photos, shown_before);
    EXPECT_EQ(photos().current_index, 1);
    EXPECT_TRUE(photos().is_settled());
    EXPECT_TRUE(window->IsEnabled()) << "the dialog's hold on the window outlived it";
}
