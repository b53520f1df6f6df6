// Runs the GUI tests inside a real wxWidgets application on the X server named
// by DISPLAY (`make test` starts Xvfb with a window manager for them).

#include <gtest/gtest.h>

#include <cstring>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "../unit/test_support.h"
#include "utils/logger.h"

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        return true;
    }
};

bool only_listing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool listing = only_listing(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();
    wxApp::SetInstance(new GuiTestApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "GUI tests need an X display (run them through scripts/with_x)\n");
        return 1;
    }
    orvanta::setup_logger();
    orvanta::testing::capture_sinks();  // before any test starts a thread that logs
    int result = 0;
    {
        // The tests pump this loop themselves (gui_test_support.h).
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
