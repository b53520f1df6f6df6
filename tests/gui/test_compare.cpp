// Compare in the real window under Xvfb, through the shipped shortcut file and
// real key presses: two photos from the single view, four checked ones from the
// grid, the active pane deciding, elimination with Right, and screenshots of
// both in the dark and the light theme.

#include <gtest/gtest.h>

#include <algorithm>

#include <wx/image.h>

#include "live_window_fixture.h"
#include "utils/theme.h"
#include "view_test_support.h"
#include "widgets/compare_panel.h"
#include "widgets/grid_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class CompareTest : public LiveWindowTest {
protected:
    void SetUp() override {
        LiveWindowTest::SetUp();
        for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "horse.png", "moon.png"}) {
            list.push_back(test_photo(name));
        }
        photos().on_photos_found(list);
        ASSERT_TRUE(pump_until([&] { return photos().current_index() == 0 && window->photo_panel->displayed_bitmap().IsOk(); }));
        focus_photo();
    }
    ComparePanel* compare() { return window->photo_panel->compare_panel; }
    void press(int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        pump_for(150ms);
        ASSERT_TRUE(pump_until([&] { return photos().is_settled(); }));
    }
    // Waits for every pane's photo, then saves what the X server shows.
    wxImage shot(const std::string& name) {
        EXPECT_TRUE(pump_until([&] {
            for (std::size_t i = 0; i < compare()->compared()->photos.size(); ++i)
                if (!compare()->has_preview(i)) return false;
            return true;
        }, 20s));
        pump_for(200ms);
        const wxRect area(compare()->ClientToScreen(wxPoint(0, 0)), compare()->GetClientSize());
        return wxImage(wxString::FromUTF8(save_screen_area(area, name)), wxBITMAP_TYPE_PNG);
    }
    // The colour of a pane's name strip, at its left end where no letter is.
    wxColour strip(const wxImage& image, std::size_t pane) {
        const wxRect area = compare()->photo_rect(pane);
        return pixel(image, area.x + 2, area.GetBottom() + ComparePanel::CAPTION_HEIGHT / 2);
    }
    // The colour just inside a pane's edge, where the active pane's ring is.
    wxColour edge(const wxImage& image, std::size_t pane) {
        const wxRect whole = compare()->pane_rect(pane);
        return pixel(image, whole.x + FOCUS_RING_LINE + 1, whole.y + whole.height / 2);
    }
    const ThemeSettings& theme() { return get_theme_settings(window->settings().theme()); }

    PhotoList list;
};

}  // namespace

TEST_F(CompareTest, TwoPhotosTheActivePaneDecidesAndRightReplacesTheOther) {
    use_theme(window, "dark");
    press('C');
    ASSERT_TRUE(compare()->is_open());
    EXPECT_FALSE(window->photo_panel->grid_panel->IsShown());
    EXPECT_EQ(compare()->compared()->photos, (PhotoList{list[0], list[1]}));
    EXPECT_EQ(compare()->compared()->active, 0u);
    wxImage image = shot("compare_two_dark");
    EXPECT_EQ(edge(image, 0), theme().at("btn_primary")) << "the active pane's ring";
    EXPECT_EQ(edge(image, 1), theme().at("bg"));
    EXPECT_EQ(strip(image, 0), theme().at("btn_bg")) << "no decision yet";

    press(WXK_TAB);
    EXPECT_EQ(compare()->compared()->active, 1u);
    press('S');
    EXPECT_TRUE(project().is_selected(list[1])) << "S decides the active pane's photo";
    EXPECT_FALSE(project().is_selected(list[0]));
    ASSERT_TRUE(compare()->is_open()) << "a decision leaves compare open";
    EXPECT_EQ(compare()->compared()->photos, (PhotoList{list[0], list[1]}));

    // Elimination: the next frame takes the inactive pane's place.
    press(WXK_RIGHT);
    EXPECT_EQ(compare()->compared()->photos, (PhotoList{list[2], list[1]}));
    press(WXK_TAB);
    press('D');
    EXPECT_EQ(project().rejected_photos(), PhotoList{list[2]});
    press(WXK_TAB);
    image = shot("compare_two_decided_dark");
    EXPECT_EQ(strip(image, 0), theme().at("red"));
    EXPECT_EQ(strip(image, 1), theme().at("green"));
    EXPECT_EQ(edge(image, 1), theme().at("btn_primary"));
    use_theme(window, "light");
    image = shot("compare_two_decided_light");
    EXPECT_EQ(edge(image, 0), theme().at("bg"));
    EXPECT_EQ(edge(image, 1), theme().at("btn_primary"));

    // Z puts every pane under the loupe together; Escape closes compare, and the
    // single view goes on from the active pane's photo.
    press('Z');
    ASSERT_TRUE(compare()->loupe_view(0));
    EXPECT_EQ(compare()->loupe_view(1)->scale, 1.0);
    press(WXK_ESCAPE);
    EXPECT_FALSE(compare()->is_open());
    EXPECT_FALSE(window->photo_panel->loupe().is_open());
    ASSERT_TRUE(pump_until([&] { return photos().get_current_photo() == list[1]; }));
    EXPECT_EQ(wxWindow::FindFocus(), window->photo_panel);

    // Outside compare, Escape and Tab are not compare's.
    press(WXK_ESCAPE);
    EXPECT_TRUE(window->IsShown());
    press('D');
    EXPECT_EQ(project().rejected_photos(), (PhotoList{list[2], list[1]})) << "the keys act on the single view again";
}

TEST_F(CompareTest, FourCheckedPhotosFromTheGridAndBackToTheGrid) {
    AppEvents::view_grid_toggle({true});
    pump_for(200ms);
    GridPanel* grid = window->photo_panel->grid_panel;
    for (int i : {4, 1, 3, 0}) grid->toggle_check(list[static_cast<std::size_t>(i)]);
    grid->SetFocus();
    pump_for(100ms);
    use_theme(window, "dark");
    press('C');
    ASSERT_TRUE(compare()->is_open());
    EXPECT_FALSE(grid->IsShown());
    EXPECT_EQ(compare()->compared()->photos, (PhotoList{list[0], list[1], list[3], list[4]})) << "in the order shown";
    const wxRect first = compare()->pane_rect(0), last = compare()->pane_rect(3);
    EXPECT_EQ(first.y, compare()->pane_rect(1).y);
    EXPECT_GT(last.y, first.GetBottom()) << "two by two";
    wxImage image = shot("compare_four_dark");
    EXPECT_EQ(edge(image, 0), theme().at("btn_primary"));
    for (int i = 0; i < 3; ++i) press(WXK_TAB);
    press('S');
    EXPECT_TRUE(project().is_selected(list[4]));
    use_theme(window, "light");
    image = shot("compare_four_light");
    EXPECT_EQ(edge(image, 3), theme().at("btn_primary"));
    EXPECT_EQ(strip(image, 3), theme().at("green"));
    EXPECT_EQ(strip(image, 1), theme().at("btn_bg"));

    press('C');
    EXPECT_FALSE(compare()->is_open());
    EXPECT_TRUE(grid->IsShown()) << "compare opened from the grid goes back to it";
    EXPECT_EQ(grid->checked_count(), 4) << "the checks stay";

    // With fewer than two checked, compare takes the current photo and the next.
    grid->clear_checks();
    press('C');
    ASSERT_TRUE(compare()->is_open());
    EXPECT_EQ(compare()->compared()->photos.size(), 2u);
    press('G');
    EXPECT_FALSE(compare()->is_open()) << "leaving the grid closes compare";
}
