// Key I on real faces after a real analysis run: a pair of eyes shut tight is
// drawn closed and put up for review, broad smiles with narrowed eyes are drawn
// open and give no closed-eyes reason. The photos are read from ../shared/faces beside
// the checkout; the screenshots land in build/screenshots/ to be looked at.

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "analysis/findings.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "reopened_project_fixture.h"
#include "saving/analysis_findings.h"
#include "view_test_support.h"
#include "widgets/face_overlay.h"
#include "widgets/photo_panel.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

const fs::path FACES_FOLDER = fs::path(ORVANTA_SOURCE_ROOT) / ".." / "shared" / "faces";

// Each photo, whether its one face (or every face) has its eyes closed.
const std::vector<std::pair<std::string, bool>> FACE_PHOTOS = {
    {"both_blink.jpg", true},
    {"obama.jpg", false},
    {"alex-lacamoire.png", false},
};

// The overlay's score line at the top, red for a blurry photo, is not a face's.
constexpr int SCORE_LINE_ROWS = 60;

class RealFaceOverlayTest : public ReopenedProjectTest<FakeDialogs> {
protected:
    void SetUp() override {
        if (!fs::exists(FACES_FOLDER / "labels.json")) {
            if (std::getenv("CI") != nullptr) FAIL() << "no labelled faces in " << FACES_FOLDER;
            GTEST_SKIP() << "no labelled faces in " << FACES_FOLDER;
        }
        fs::create_directories(source);
        for (const auto& [name, closed] : FACE_PHOTOS) fs::copy_file(FACES_FOLDER / name, source / name);
        open_window("faces.json", OrderedJson{{"source_directory", source.string()}});
        AppEvents::tools_analyze({window->photo_list().viewable_photos()});
        ASSERT_TRUE(pump_until(
            [&] { return window->project().analyzed_photos().size() == FACE_PHOTOS.size(); }, 90s));
        pump_for(200ms);
    }
    fs::path source = home.path() / "faces";
};

}  // namespace

TEST_F(RealFaceOverlayTest, KeyIDrawsTheShutEyesClosedAndTheSmilesOpen) {
    PhotoPanel* view = window->photo_panel;
    bool overlay_on = false;
    for (const auto& [name, closed] : FACE_PHOTOS) {
        const std::string photo = (source / name).string();
        window->photo_list().show_photo(photo);
        ASSERT_TRUE(pump_until([&] { return window->photo_list().get_current_photo() == photo; }));
        pump_for(300ms);
        if (!overlay_on) {
            view->SetFocus();
            pump_for(100ms);
            wxUIActionSimulator().Char('i');
            ASSERT_TRUE(pump_until([&] { return view->shows_face_overlay(); }));
            overlay_on = true;
            pump_for(200ms);
        }
        const PhotoFindings* found = window->analysis_findings().current(photo);
        ASSERT_NE(found, nullptr) << name;
        const ReviewReasons reasons = review_reasons(*found, window->settings().analysis_limits());
        EXPECT_EQ(reasons.closed_faces > 0, closed) << name;
        const auto& marked = window->project().review_required_photos();
        if (closed) EXPECT_NE(std::find(marked.begin(), marked.end(), photo), marked.end()) << name;
        const wxImage image = render(view);
        EXPECT_GT(count_colour(image, closed ? OVERLAY_CLOSED : OVERLAY_OPEN, SCORE_LINE_ROWS), 4 * 40)
            << name;
        if (!closed)
            EXPECT_EQ(count_colour(image, OVERLAY_CLOSED, SCORE_LINE_ROWS), 0)
                << name << ": a smile drawn closed";
        save_screenshot(view, "real_faces_" + fs::path(name).stem().string());
    }
}
