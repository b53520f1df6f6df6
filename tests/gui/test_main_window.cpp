/*
 * Drives a live main window through the event loop to check its maximised start, its splitter
 * limits, how the side panel's width survives resizing, and the program icon; two standalone tests
 * cover icon loading and calls posted from a worker thread. The fixture empties the shared event
 * bus before building the window and again after destroying it, so handlers do not carry over
 * between tests. Window changes and simulated mouse input need the event loop to run, so the tests
 * act, pump until a condition holds or a fixed time passes, and only then measure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <wx/display.h>
#include <wx/log.h>
#include <wx/splitter.h>
#include <wx/uiaction.h>

#include "../unit/test_support.h"
#include "app/main_window.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "ui/program_icon.h"
#include "utils/paths.h"
#include "utils/ui_thread.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        // Maximising is asynchronous, and the flag and the size can change at different moments,
        // so both are awaited. The display must be more than 1500 pixels wide, or the set-up fails
        // here before a test body runs.
        ASSERT_TRUE(pump_until([&] { return window->IsMaximized() && window->GetSize().x > 1500; })) << window->IsMaximized() << " " << window->GetSize().x << "x" << window->GetSize().y;
        pump_for(200ms);
    }
    void TearDown() override {
        // Destroy only queues a top-level window for deletion in idle time. The pumping lets that
        // happen while the dialogs and the temporary home still exist.
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    // Drags the sash with the mouse until its middle is at `screen_x`.
    void drag_sash_to(int screen_x) {
        wxSplitterWindow* splitter = window->splitter();
        wxUIActionSimulator sim;
        // The simulator works in screen coordinates, while the sash position is relative to the
        // splitter, hence the conversion of the point at the sash's middle, half way down.
        const wxPoint sash = splitter->ClientToScreen(
            wxPoint(splitter->GetSashPosition() + splitter->GetSashSize() / 2, splitter->GetSize().y / 2));
        sim.MouseMove(sash);
        pump_for(100ms);
        sim.MouseDown();
        pump_for(100ms);
        // Ten small moves make a drag rather than a jump. Multiplying before dividing keeps the
        // integer steps accurate: from 1000 to 900 the pointer goes to 990, 980 and so on, and
        // step 10 lands exactly on the target.
        for (int step = 1; step <= 10; ++step) {
            sim.MouseMove(sash.x + (screen_x - sash.x) * step / 10, sash.y);
            pump_for(30ms);
        }
        sim.MouseUp();
        pump_for(200ms);
    }
    // Gives the un-maximised window a new outer width and waits for it.
    void resize_to(int width) {
        window->SetSize(wxSize(width, window->GetSize().y));
        // The result is not checked, because a width the window refuses is a valid case: asking
        // for 200 simply runs out the three seconds, and the caller then measures the width that
        // was kept.
        pump_until([&] { return window->GetSize().x == width; }, 3000ms);
        pump_for(200ms);
    }
    int side_panel_width() const { return window->right_panel->GetSize().x; }

    // Members are destroyed in reverse order, so the home outlives the dialogs, and TearDown
    // disposes of the window before either of them goes.
    TempHome home;
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
};

}  // namespace

TEST_F(MainWindowTest, OpensMaximisedWithA350PixelSidePanel) {
    EXPECT_TRUE(window->IsMaximized());
    EXPECT_EQ(window->GetTitle(), "Orvanta");
    wxSplitterWindow* splitter = window->splitter();
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitter->GetWindow1(), window->photo_panel);
    EXPECT_EQ(splitter->GetWindow2(), window->right_panel);
    EXPECT_EQ(window->right_panel->GetSize().x, MainWindow::SIDE_PANEL_WIDTH);
    EXPECT_EQ(splitter->GetMinimumPaneSize(), MainWindow::MIN_PANE_WIDTH);
    EXPECT_TRUE(splitter->GetWindowStyleFlag() & wxSP_LIVE_UPDATE);
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == window->photo_panel; }))
        << "the shortcut keys work before the first click";
    save_screenshot(window, "main_window_started");
}

TEST_F(MainWindowTest, DraggingTheSashKeepsBothPanesAt250PixelsOrMore) {
    wxSplitterWindow* splitter = window->splitter();
    // The target is 20 pixels from the edge, far inside the minimum pane, so the splitter has to
    // stop the sash early. The upper bound proves that it stopped at the limit, give or take the
    // sash's own thickness.
    drag_sash_to(splitter->GetScreenPosition().x + splitter->GetSize().x - 20);
    EXPECT_GE(window->right_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH);
    EXPECT_LE(window->right_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH + splitter->GetSashSize());
    drag_sash_to(splitter->GetScreenPosition().x + 20);
    EXPECT_GE(window->photo_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH);
    EXPECT_LE(window->photo_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH + splitter->GetSashSize());
}

TEST_F(MainWindowTest, RestoresToACentredWindowWhoseSidePanelKeepsItsWidth) {
    const wxRect area = wxDisplay().GetClientArea();
    window->Maximize(false);
    // The size is awaited along with the flag, since the flag may clear first. On a work area 1920
    // wide the limit is 1728, comfortably above the expected 70%, which is 1344.
    ASSERT_TRUE(pump_until([&] {
        return !window->IsMaximized() && window->GetSize().x < area.width * 9 / 10;
    })) << "restored to "
        << window->GetSize().x << "x" << window->GetSize().y;
    pump_for(300ms);
    // 70% of the work area, centred (the window manager's frame may add a little).
    const wxRect restored = window->GetScreenRect();
    EXPECT_NEAR(restored.width, area.width * 7 / 10, 20);
    EXPECT_NEAR(restored.height, area.height * 7 / 10, 40);
    EXPECT_NEAR(restored.GetLeft() + restored.width / 2, area.GetLeft() + area.width / 2, 20);
    EXPECT_NEAR(restored.GetTop() + restored.height / 2, area.GetTop() + area.height / 2, 40);
    EXPECT_EQ(side_panel_width(), MainWindow::SIDE_PANEL_WIDTH);
    save_screenshot(window, "main_window_restored");

    // Too narrow for both: the side panel gives way, down to its minimum; the
    // window goes no narrower than both minimum panes.
    resize_to(2 * MainWindow::MIN_PANE_WIDTH + 60);
    EXPECT_GE(side_panel_width(), MainWindow::MIN_PANE_WIDTH);
    EXPECT_LT(side_panel_width(), MainWindow::SIDE_PANEL_WIDTH);
    EXPECT_GE(window->photo_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH);
    // This width is below two minimum panes, so the check is on the client width the window held
    // on to, not on the 200 asked for.
    resize_to(200);
    EXPECT_GE(window->GetClientSize().x, 2 * MainWindow::MIN_PANE_WIDTH);
    // Wide again: the side panel has its width back, whole buttons and all.
    resize_to(1300);
    EXPECT_EQ(side_panel_width(), MainWindow::SIDE_PANEL_WIDTH);

    // The width the user drags to is the one kept from then on.
    drag_sash_to(window->splitter()->GetScreenPosition().x + window->splitter()->GetSize().x - 450);
    const int dragged = side_panel_width();
    // The sash's middle was dropped 450 from the splitter's right edge, so the panel comes out
    // narrower by about half the sash; the tolerance covers that.
    EXPECT_NEAR(dragged, 450, 10);
    // Both this width and the next leave the photo pane well above its minimum, so nothing forces
    // the side panel to give way.
    resize_to(1100);
    EXPECT_EQ(side_panel_width(), dragged);
    resize_to(1500);
    EXPECT_EQ(side_panel_width(), dragged);
}

TEST_F(MainWindowTest, CarriesTheProgramIconAndShowsItInTheAboutBox) {
    ASSERT_TRUE(window->icon().IsOk());
    EXPECT_EQ(window->icon().GetWidth(), 64);
    EXPECT_EQ(window->GetIcons().GetIconCount(), 1u);
    AppEvents::help_show_about();
    // There is no pumping in between, so the window must open the box during the publishing call
    // itself.
    ASSERT_EQ(dialogs.about_boxes.size(), 1u);
    ASSERT_TRUE(dialogs.about_boxes[0].icon.IsOk());
    EXPECT_EQ(dialogs.about_boxes[0].icon.GetWidth(), 64);
}

namespace {

// The messages sent to the toolkit's own log, which shows errors in a box.
class ToolkitLogRecorder : public wxLog {
public:
    // The message list is declared before the saved pointer, so it already exists when the
    // recorder becomes the active target. The destructor puts the old target back before the list
    // goes.
    ToolkitLogRecorder() : _previous(wxLog::SetActiveTarget(this)) {}
    ~ToolkitLogRecorder() override { wxLog::SetActiveTarget(_previous); }
    std::vector<std::string> messages;

protected:
    // This hook receives the message before the base class adds a time stamp, and the level is
    // ignored, so even an informational message counts.
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        messages.push_back(message.utf8_string());
    }

private:
    wxLog* _previous;
};

}  // namespace

TEST(ProgramIcon, AnUnreadableFileIsLoggedWithoutABoxAndTheProgramStartsWithoutIt) {
    TempDir scratch("icon");
    const std::string shipped = resource_path(PROGRAM_ICON);
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    const std::string whole = read_bytes(shipped);
    // The first case overwrites bytes 18 to 21 of the shipped file and keeps its length. Lengths
    // are passed explicitly because a literal that starts with a zero byte would otherwise give an
    // empty string.
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        {"image_past_the_end.ico",
         whole.substr(0, 18) + std::string("\xff\xff\xff\x0f", 4) + whole.substr(22)},
        {"not_an_icon.ico", "this is not an icon, only text"},
        {"empty.ico", ""},
        {"bad_header.ico", std::string("\0\0\1\0\1\0", 6) + std::string(40, '\xff')},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        write_bytes(scratch.path() / d.name, d.bytes);
        ToolkitLogRecorder toolkit_log;
        LogCapture log;
        const wxIcon icon = load_program_icon(scratch.file(d.name));
        // Pushes out whatever the toolkit's log is still holding, so that an empty recorder really
        // means nothing was logged.
        wxLog::FlushActive();
        EXPECT_FALSE(icon.IsOk());
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(toolkit_log.messages.empty()) << toolkit_log.messages.front();
        ASSERT_EQ(log.lines().size(), 1u) << log.text();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the reason that follows the path is left open.
        EXPECT_EQ(log.lines()[0].rfind("WARNING The window icon " + scratch.file(d.name), 0), 0u)
            << log.text();
    }

    // A missing file is no failure: nothing is said.
    ToolkitLogRecorder toolkit_log;
    LogCapture log;
    EXPECT_FALSE(load_program_icon(scratch.file("missing.ico")).IsOk());
    EXPECT_TRUE(toolkit_log.messages.empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(load_program_icon(shipped).GetHeight(), 64);
}

TEST(UiThread, WorkerPublicationsArriveOnTheUserInterfaceThreadInOrder) {
    EventBus::instance().clear();
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> values;
    bool on_ui_thread = true;
    EventSubscriptions subs;
    subs += AppEventSubscriptions::update_progress([&](const UpdateProgressPayload& p) {
        values.push_back(p.value);
        // The flag is combined with its old value, so one delivery on a wrong thread keeps it
        // false to the end.
        on_ui_thread = on_ui_thread && std::this_thread::get_id() == ui_thread;
    });
    std::thread worker([] {
        for (int v = 1; v <= 100; ++v) post_to_ui([v] { AppEvents::update_progress(UpdateProgressPayload(v)); });
    });
    // The join comes before any pumping, so posting must not wait for the call to run; if it did,
    // the two threads would block each other here.
    worker.join();
    ASSERT_TRUE(pump_until([&] { return values.size() == 100; }));
    EXPECT_TRUE(on_ui_thread);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(values[i], i + 1);

    // A call whose owner is gone before it runs is dropped.
    bool ran = false;
    {
        // The token dies at the end of this block, before the loop is pumped, so the call is still
        // queued when its owner goes.
        LifeToken token;
        post_to_ui(token.watch(), [&] { ran = true; });
    }
    pump_for(100ms);
    EXPECT_FALSE(ran);
    EventBus::instance().clear();
}
