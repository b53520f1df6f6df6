#include <gtest/gtest.h>

#include <thread>

#include <wx/display.h>
#include <wx/splitter.h>
#include <wx/uiaction.h>

#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "main_window.h"
#include "temp_home.h"
#include "test_eye_check.h"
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
        ASSERT_TRUE(pump_until([&] { return window->IsMaximized() && window->GetSize().x > 1500; })) << window->IsMaximized() << " " << window->GetSize().x << "x" << window->GetSize().y;
        pump_for(200ms);
    }
    void TearDown() override {
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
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
    wxUIActionSimulator sim;
    auto drag_sash_to = [&](int screen_x) {
        const wxPoint sash = splitter->ClientToScreen(
            wxPoint(splitter->GetSashPosition() + splitter->GetSashSize() / 2, splitter->GetSize().y / 2));
        sim.MouseMove(sash);
        pump_for(100ms);
        sim.MouseDown();
        pump_for(100ms);
        for (int step = 1; step <= 10; ++step) {
            sim.MouseMove(sash.x + (screen_x - sash.x) * step / 10, sash.y);
            pump_for(30ms);
        }
        sim.MouseUp();
        pump_for(200ms);
    };
    drag_sash_to(splitter->GetScreenPosition().x + splitter->GetSize().x - 20);
    EXPECT_GE(window->right_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH);
    EXPECT_LE(window->right_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH + splitter->GetSashSize());
    drag_sash_to(splitter->GetScreenPosition().x + 20);
    EXPECT_GE(window->photo_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH);
    EXPECT_LE(window->photo_panel->GetSize().x, MainWindow::MIN_PANE_WIDTH + splitter->GetSashSize());
}

TEST(UiThread, WorkerPublicationsArriveOnTheUserInterfaceThreadInOrder) {
    EventBus::instance().clear();
    const auto ui_thread = std::this_thread::get_id();
    std::vector<int> values;
    bool on_ui_thread = true;
    EventSubscriptions subs;
    subs += AppEventSubscriptions::update_progress([&](const UpdateProgressPayload& p) {
        values.push_back(p.value);
        on_ui_thread = on_ui_thread && std::this_thread::get_id() == ui_thread;
    });
    std::thread worker([] {
        for (int v = 1; v <= 100; ++v) post_to_ui([v] { AppEvents::update_progress(UpdateProgressPayload(v)); });
    });
    worker.join();
    ASSERT_TRUE(pump_until([&] { return values.size() == 100; }));
    EXPECT_TRUE(on_ui_thread);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(values[i], i + 1);

    // A call whose owner is gone before it runs is dropped.
    bool ran = false;
    {
        LifeToken token;
        post_to_ui(token.watch(), [&] { ran = true; });
    }
    pump_for(100ms);
    EXPECT_FALSE(ran);
    EventBus::instance().clear();
}
