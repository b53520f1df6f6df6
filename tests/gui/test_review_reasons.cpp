// Why a photo is up for review, as the user sees it after a real analysis run in
// the real window: the status block's reason, the grid's badges and the
// overlay of key I, in both themes and both languages. The screenshots land in
// build/screenshots/ to be looked at.

#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/findings.h"
#include "app/main_window.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "reopened_project_fixture.h"
#include "saving/analysis_findings.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "utils/json_text.h"
#include "view_test_support.h"
#include "widgets/face_overlay.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_panel.h"
#include "widgets/review_badges.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/status_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Photos named so that the list's order is known: a blurry one (no face), one
// closed-eyed face, six open-eyed faces, one sharp photo without faces, a group
// photo of small faces with one pair of eyes closed, and a portrait whose face
// is out of focus while the rest is sharp.
const std::vector<std::pair<std::string, std::string>> PHOTOS = {
    {"a_blurry.jpg", "focus/out_of_focus.jpg"},
    {"b_closed.png", "astronaut_eyes_closed.png"},
    {"c_six.png", "six_faces.png"},
    {"d_coffee.png", "coffee.png"},
    {"e_group.jpg", "group_2_one_closed.jpg"},
    {"f_missed.jpg", "focus/missed_focus.jpg"},
};

class ReviewReasonsTest : public ReopenedProjectTest<FakeDialogs> {
protected:
    void SetUp() override {
        const fs::path data = ORVANTA_TEST_DATA;
        fs::create_directories(source);
        for (const auto& [name, from] : PHOTOS) {
            const fs::path origin = from.rfind("fixtures/", 0) == 0
                                        ? fs::path(ORVANTA_FIXTURES) / from.substr(9)
                                        : data / from;
            ASSERT_TRUE(fs::exists(origin)) << origin;
            fs::copy_file(origin, source / name);
        }
        open_window("reasons.json", OrderedJson{{"source_directory", source.string()}});
        // A real run over the view, as Tools > Analyze Photos starts it.
        AppEvents::tools_analyze({window->photo_list().viewable_photos()});
        ASSERT_TRUE(pump_until([&] { return window->project().analyzed_photos().size() == PHOTOS.size(); }, 60s));
        pump_for(200ms);
    }
    void show(const std::string& name) {
        window->photo_list().show_photo(path(name));
        ASSERT_TRUE(pump_until([&] { return window->photo_list().get_current_photo() == path(name); }));
        pump_for(300ms);
    }
    std::string status() const {
        return window->right_panel->status_block->photo_status_label->GetLabelText().utf8_string();
    }
    std::string path(const std::string& name) const { return (source / name).string(); }

    fs::path source = home.path() / "shoot";
};

}  // namespace

TEST_F(ReviewReasonsTest, TheStatusBlockSaysWhyWithTheScoreAndTheLimit) {
    EXPECT_EQ(window->project().review_required_photos().size(), 4u);
    const PhotoFindings* blurry = window->analysis_findings().current(path("a_blurry.jpg"));
    ASSERT_NE(blurry, nullptr);
    ASSERT_LT(blurry->sharpness, 35);
    show("a_blurry.jpg");
    // Cut, not rounded: 22.x reads 22, under the limit it is judged by.
    EXPECT_EQ(status(), "Review: blurry (sharpness " + std::to_string(static_cast<int>(blurry->sharpness)) +
                            ", limit 35)");
    show("b_closed.png");
    EXPECT_EQ(status(), "Review: eyes closed on 1 of 1 faces");
    for (const char* theme : {"dark", "light"}) {
        use(theme, "en");
        EXPECT_EQ(window->right_panel->status_block->photo_status_label->GetForegroundColour(),
                  get_theme_settings(theme).at("review_text"));
        save_screenshot(window->right_panel, std::string("review_status_") + theme);
    }
    use("dark", "ka");
    EXPECT_EQ(status(), get_text("ka", "review_label") + get_text("ka", "review_eyes_closed", {"1", "1"}));
    save_screenshot(window->right_panel, "review_status_ka");
    use("dark", "en");
    show("c_six.png");
    EXPECT_EQ(status(), "Photo: Pending") << "six open-eyed faces are not flagged";

    // A stricter blur limit in the settings speaks through the same text.
    window->settings().set_analysis_limits({150, 0.2});
    window->project().add_to_list("review_required", path("d_coffee.png"));
    AppEvents::photo_status_changed();
    show("d_coffee.png");
    const PhotoFindings* coffee = window->analysis_findings().current(path("d_coffee.png"));
    ASSERT_NE(coffee, nullptr);
    if (coffee->sharpness < 150) {
        EXPECT_EQ(status(), "Review: blurry (sharpness " + format_score(coffee->sharpness) + ", limit 150)");
    } else {
        EXPECT_EQ(status(), "Photo: Review");
    }
}

TEST_F(ReviewReasonsTest, TheGridShowsABadgePerReason) {
    AppEvents::view_grid_toggle({.is_grid = true});
    ASSERT_TRUE(pump_until([&] { return window->photo_panel->grid_panel->IsShown(); }));
    pump_for(1s);  // the thumbnails load
    GridPanel* grid = window->photo_panel->grid_panel;
    for (const char* theme : {"dark", "light"}) {
        use(theme, "en");
        const wxImage image = render(grid);
        const GridGeometry geometry(grid->thumbnail_size, grid->padding);
        auto badge_colour = [&](int index, int slot) {
            const wxPoint thumb = geometry.thumbnail_origin(index, grid->cols());
            // The thumbnails as the photos' sizes make them (never enlarged).
            const wxSize shown = std::vector<wxSize>{{160, 107}, {160, 160}, {160, 119}}.at(index);
            const wxRect badge = review_badge_rect(wxRect(thumb, shown), slot);
            return pixel(image, badge.x + badge.width / 2, badge.y + 3);  // the fill above the mark
        };
        const wxColour amber(255, 193, 7);
        EXPECT_EQ(badge_colour(0, 0), amber) << theme << ": the blurry photo's badge";
        EXPECT_EQ(badge_colour(1, 0), amber) << theme << ": the closed eyes' badge";
        EXPECT_NE(badge_colour(1, 1), amber) << theme << ": one reason, one badge";
        EXPECT_NE(badge_colour(2, 0), amber) << theme << ": no badge without a reason";
        save_screenshot(grid, std::string("review_badges_") + theme);
    }
}

TEST_F(ReviewReasonsTest, KeyIDrawsTheFacesAndTheirEyesOverThePhotoAndTheLoupe) {
    show("c_six.png");
    PhotoPanel* view = window->photo_panel;
    EXPECT_EQ(count_colour(render(view), OVERLAY_OPEN), 0);
    view->SetFocus();
    pump_for(100ms);
    wxUIActionSimulator sim;
    sim.Char('i');
    ASSERT_TRUE(pump_until([&] { return view->shows_face_overlay(); }));
    pump_for(200ms);
    const wxImage six = render(view);
    // Six boxes and twelve rings in the open colour; nothing closed.
    EXPECT_GT(count_colour(six, OVERLAY_OPEN), 6 * 4 * 40);
    EXPECT_EQ(count_colour(six, OVERLAY_CLOSED), 0);
    save_screenshot(view, "face_overlay_six");

    show("b_closed.png");
    EXPECT_GT(count_colour(render(view), OVERLAY_CLOSED), 4 * 40) << "the overlay stays on from photo to photo";
    AppEvents::view_loupe();
    ASSERT_TRUE(pump_until([&] { return view->loupe().is_open(); }));
    pump_for(500ms);
    EXPECT_GT(count_colour(render(view), OVERLAY_CLOSED), 0) << "in the loupe too";
    save_screenshot(view, "face_overlay_loupe");
    AppEvents::view_loupe();
    ASSERT_TRUE(pump_until([&] { return !view->loupe().is_open(); }));

    // A group of small faces: one pair of eyes closed among open ones.
    show("e_group.jpg");
    const PhotoFindings* group = window->analysis_findings().current(path("e_group.jpg"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(review_reasons(*group, {}).closed_faces, 1);
    EXPECT_GE(group->faces.size(), 6u);
    const wxImage group_view = render(view);
    EXPECT_GT(count_colour(group_view, OVERLAY_CLOSED), 0);
    EXPECT_GT(count_colour(group_view, OVERLAY_OPEN), count_colour(group_view, OVERLAY_CLOSED));
    save_screenshot(view, "face_overlay_group");
    sim.Char('i');
    ASSERT_TRUE(pump_until([&] { return !view->shows_face_overlay(); }));
    pump_for(200ms);
    EXPECT_EQ(count_colour(render(view), OVERLAY_CLOSED), 0);
}

// A portrait whose face is soft while the rest is sharp: its own reason, in
// the status block, as a badge of its own in the grid and in key I's summary,
// in both themes and languages.
TEST_F(ReviewReasonsTest, AMissedFocusSaysSoInTheStatusTheBadgeAndKeyI) {
    const PhotoFindings* missed = window->analysis_findings().current(path("f_missed.jpg"));
    ASSERT_NE(missed, nullptr);
    ASSERT_TRUE(missed->focus_on_faces);
    ASSERT_TRUE(review_reasons(*missed, {}).focus_missed) << missed->sharpness;
    const std::string figure = format_score(missed->sharpness);
    // The status line wraps where the side panel ends.
    auto unwrapped = [this] {
        std::string text = status();
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    show("f_missed.jpg");
    PhotoPanel* view = window->photo_panel;
    view->SetFocus();
    pump_for(100ms);
    wxUIActionSimulator().Char('i');
    ASSERT_TRUE(pump_until([&] { return view->shows_face_overlay(); }));
    for (const char* lang : {"en", "ka"}) {
        for (const char* theme : {"dark", "light"}) {
            SCOPED_TRACE(std::string(theme) + " " + lang);
            use(theme, lang);
            pump_for(200ms);
            EXPECT_EQ(unwrapped(),
                      get_text(lang, "review_label") + get_text(lang, "review_focus_missed", {figure, "35"}));
            const std::string look = std::string(theme) + "_" + lang;
            save_screenshot(window->right_panel, "missed_focus_status_" + look);
            EXPECT_EQ(face_overlay_summary(missed, {}, window->translations()),
                      get_text(lang, "overlay_focus_missed", {figure, "35"}) + "   " +
                          get_text(lang, "overlay_faces", {"1"}));
            // The summary is drawn in the overlay's warning colour.
            EXPECT_GT(count_colour(render(view), OVERLAY_CLOSED), 100);
            save_screenshot(view, "missed_focus_key_i_" + look);
        }
    }
    use("dark", "en");
    EXPECT_EQ(unwrapped(), "Review: focus missed on the faces (sharpness " + figure + ", limit 35)");

    AppEvents::view_grid_toggle({.is_grid = true});
    ASSERT_TRUE(pump_until([&] { return window->photo_panel->grid_panel->IsShown(); }));
    pump_for(1s);
    GridPanel* grid = window->photo_panel->grid_panel;
    for (const char* lang : {"en", "ka"}) {
        for (const char* theme : {"dark", "light"}) {
            SCOPED_TRACE(std::string(theme) + " " + lang);
            use(theme, lang);
            const wxImage image = render(grid);
            const GridGeometry geometry(grid->thumbnail_size, grid->padding);
            auto badge = [&](int index, wxSize shown) {
                return review_badge_rect(wxRect(geometry.thumbnail_origin(index, grid->cols()), shown), 0);
            };
            const wxRect focus = badge(5, {160, 160}), blur = badge(0, {160, 107});
            const wxColour amber(255, 193, 7), ink(33, 37, 41);
            EXPECT_EQ(pixel(image, focus.x + focus.width / 2, focus.y + 2), amber)
                << "the missed focus' badge";
            // Its mark has the focus frame's corners; the frame's blur mark has none.
            EXPECT_EQ(pixel(image, focus.x + 4, focus.y + 3), ink);
            EXPECT_EQ(pixel(image, blur.x + 4, blur.y + 3), amber);
            save_screenshot(grid, "missed_focus_badge_" + std::string(theme) + "_" + lang);
        }
    }
}
