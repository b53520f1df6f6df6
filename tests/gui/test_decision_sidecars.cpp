// Decisions and sidecars in the real main window: Tools, Write Decisions to
// Sidecars asks first (naming the count), writes nothing on No and a sidecar
// beside each decided original on Yes; a new project's scan starts a photo
// rejected when its sidecar rates it -1, unless the setting says not to.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "../unit/xmp_read_back.h"
#include "app/main_window.h"
#include "app/sidecar_command.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "copying/xmp_decision.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "ui/menu_ids.h"
#include "view_test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Three photos: a.jpg, b.png, c.jpg, in that order.
fs::path three_photos(const TempHome& home) {
    // Each pair is the name in the folder and the test image behind it. Both tests below pass 3 to
    // open_window_on_folder, so a photo added here changes that count too.
    return photos_folder(home.path(), {{"a.jpg", "images/orientation_1.jpg"},
                                       {"b.png", "images/grey_gradient.png"},
                                       {"c.jpg", "images/orientation_6.jpg"}});
}

// wxWidgets deletes a top-level window only once the event loop runs again, so Destroy is followed
// by a pump. The shared event bus is emptied last, after the window has had time to go, and the
// next window starts with no handlers left from this one.
void destroy_window(MainWindow* window) {
    window->Destroy();
    pump_for(200ms);
    EventBus::instance().clear();
}

}  // namespace

// One photo is selected, one rejected and one left pending, so the command has two decisions to
// write. It runs twice over the same state, answered No and then Yes.
TEST(DecisionSidecarsWindow, TheToolsCommandAsksThenWritesASidecarBesideEachDecidedPhoto) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    const fs::path folder = three_photos(home);
    auto* window = open_window_on_folder(dialogs, folder, 3);
    const std::string selected = (folder / "a.jpg").string();
    const std::string rejected = (folder / "b.png").string();
    AppEvents::select_photo({selected});
    AppEvents::reject_photo({rejected});
    ASSERT_EQ(window->project().get_album_photos("Default"), PhotoList{selected});
    // Taken before the command runs, to compare at the end: the decision goes into the sidecar and
    // the photo's own bytes stay as they were.
    const std::string selected_before = read_bytes(selected);
    Languages& texts = window->translations();

    // Cleared so that index 0 is the question of this command and not a message from opening the
    // window.
    dialogs.messages.clear();
    dialogs.message_answers = {wxNO};
    ASSERT_TRUE(window->ProcessCommand(MenuIDs::write_sidecars));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, texts.get_text("sidecars_question", 2));
    // The literal text pins the number, one selected plus one rejected, which the comparison with
    // the translated text alone would leave to the translation lookup.
    EXPECT_NE(dialogs.messages[0].message.find("Write 2 sidecar files"), std::string::npos);
    EXPECT_EQ(dialogs.messages[0].caption, "Write Decisions to Sidecars");
    EXPECT_TRUE(dialogs.messages[0].style & wxYES_NO);
    // Gives a write started in spite of the No time to reach the disk; checked at once, the
    // missing files would prove little.
    pump_for(200ms);
    for (const char* name : {"a.jpg.xmp", "b.png.xmp", "c.jpg.xmp"})
        EXPECT_FALSE(fs::exists(folder / name)) << name;

    // No answer is queued this time: the fake's own reply has to count as Yes for the report to
    // follow.
    dialogs.messages.clear();
    ASSERT_TRUE(window->ProcessCommand(MenuIDs::write_sidecars));
    // Message 0 is the question and message 1 the report, which may come only after further
    // events, hence the wait.
    ASSERT_TRUE(pump_until([&] { return dialogs.messages.size() == 2u; }, 10s));
    EXPECT_EQ(dialogs.messages[1].message, texts.get_text("sidecars_written", 2));
    EXPECT_FALSE(window->sidecar_command().is_running());
    const XmpReadBack a = read_xmp((folder / "a.jpg.xmp").string());
    EXPECT_EQ(a.label, "");
    EXPECT_EQ(a.subject, std::vector<std::string>{"Default"});
    EXPECT_EQ(a.hierarchical, std::vector<std::string>{"Orvanta|Default"});
    EXPECT_EQ(read_xmp((folder / "b.png.xmp").string()).rating, "-1");
    EXPECT_FALSE(fs::exists(folder / "c.jpg.xmp")) << "a pending photo has no decision to write";
    EXPECT_EQ(read_bytes(selected), selected_before);
    destroy_window(window);
}

TEST(DecisionSidecarsWindow, ANewProjectStartsPhotosRejectedThatTheirSidecarsRateMinusOne) {
    for (const bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "reading on" : "reading off");
        EventBus::instance().clear();
        TempHome home;
        // The setting has to be on disk before the window is built. With reading on no file is
        // written, so that pass also covers the default.
        if (!reading) {
            fs::create_directories(home.settings_file().parent_path());
            std::ofstream(home.settings_file()) << R"({"read_sidecar_rejections": false})";
        }
        const fs::path folder = three_photos(home);
        // The three sidecars differ on purpose: b.png is rejected, c.jpg has an album but no
        // rejection, and a.jpg has broken XMP. Only b.png may start rejected. An empty string
        // returned means the sidecar was written.
        ASSERT_EQ(write_decision_sidecar((folder / "b.png.xmp").string(), {{}, {}, true}), "");
        ASSERT_EQ(write_decision_sidecar((folder / "c.jpg.xmp").string(), {"Best", {}, false}), "");
        write_bytes(folder / "a.jpg.xmp", "<x:xmpmeta><damaged");
        LogCapture log;
        FakeDialogs dialogs;
        auto* window = open_window_on_folder(dialogs, folder, 3);
        EXPECT_EQ(window->project().rejected_photos(),
                  reading ? PhotoList{(folder / "b.png").string()} : PhotoList{});
        // The scan reads it only when asked to; the status line reads the shown photo's XMP anyway.
        EXPECT_EQ(log.contains("Sidecar ignored: the XMP of " + (folder / "a.jpg.xmp").string()), reading)
            << log.text();
        // Opened afresh as Open Folder does: what the files say is no work to restore.
        window->project().new_project(folder.string());
        AppEvents::project_set_source({folder.string()});
        // With reading off the expected count is 0, which can hold before the scan has done
        // anything; the pump after it gives a late rejection or change time to show.
        EXPECT_TRUE(pump_until([&] { return window->project().rejected_photos().size() == (reading ? 1u : 0u); }));
        pump_for(300ms);
        EXPECT_FALSE(window->project().has_unsaved_changes());
        destroy_window(window);
    }
}
