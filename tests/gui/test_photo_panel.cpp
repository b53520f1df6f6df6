// The single-photo view under Xvfb: what it paints, the wheel, and clicks told
// from double clicks by the real 200 ms timers. The tests wait for the timers
// themselves (click_pending), never for a stretch of time shorter than they are.

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "view_test_support.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
using Topics = std::vector<std::string>;

namespace {

const wxColour RED(255, 0, 0);

// The bounding box of the pixels that differ from `background`.
wxRect drawn_area(const wxImage& image, const wxColour& background) {
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (pixel(image, x, y) == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

class PhotoPanelTest : public ::testing::Test {
protected:
    // Puts a solid red `size` photo on display, handed over as the result of the
    // controller's latest load.
    void show_bitmap(wxSize size) {
        wxImage photo(size);
        photo.SetRGB(wxRect(size), 255, 0, 0);
        view.photos.on_photo_loaded(wxBitmap(photo), "", view.photos.latest_load_request());
    }
    // A real wheel event over the panel.
    void wheel(int rotation, bool ctrl) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(view.panel);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
        event.SetControlDown(ctrl);
        view.panel->GetEventHandler()->ProcessEvent(event);
    }
    void set_control(const std::string& key, bool on) {
        OrderedJson controls = view.app_config.get("mouse_controls");
        controls[key] = on;
        view.app_config.set("mouse_controls", controls);
    }
    // Lets the desktop's double-click time run out and forgets what was recorded, so
    // that the next press starts a gesture of its own.
    void settle() {
        pump_for(700ms);
        recorder.topics.clear();
    }
    // A press sent straight to the panel's handler: no event loop turns between it
    // and the test's next step, so the click timer cannot fire in between.
    void press(wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(view.panel);
        event.SetPosition(view.panel->ScreenToClient(panel_centre()));
        view.panel->GetEventHandler()->ProcessEvent(event);
    }
    wxPoint panel_centre() const {
        return view.panel->ClientToScreen(wxPoint(view.panel->GetClientSize().x / 2, view.panel->GetClientSize().y / 2));
    }

    ViewHarness view;
    ViewTopicRecorder recorder;
};

}  // namespace

TEST_F(PhotoPanelTest, WithoutAPhotoTheNoPhotoTextIsCentredInTheThemesColours) {
    for (const char* theme : {"light", "dark"}) {
        view.app_config.set_theme(theme);
        AppEvents::theme_changed({theme});
        const ThemeSettings& colours = get_theme_settings(theme);
        const wxImage image = render(view.panel);
        EXPECT_EQ(pixel(image, 5, 5), colours.at("bg")) << theme;
        const wxRect text = drawn_area(image, colours.at("bg"));
        ASSERT_FALSE(text.IsEmpty()) << theme;
        // Centred to the pixel, whatever the font's exact metrics.
        EXPECT_NEAR(text.x + text.width / 2.0, 800, 12) << theme;
        EXPECT_NEAR(text.y + text.height / 2.0, 500, 12) << theme;
        EXPECT_GT(text.height, 10) << "14-point text";
        bool has_text_colour = false;
        for (int x = text.x; x < text.GetRight() && !has_text_colour; ++x) {
            for (int y = text.y; y < text.GetBottom(); ++y) has_text_colour |= pixel(image, x, y) == colours.at("fg");
        }
        EXPECT_TRUE(has_text_colour) << theme;
    }
}

TEST_F(PhotoPanelTest, PaintsThePhotoCentredAndFittedAtEachZoom) {
    show_bitmap({1000, 500});
    const wxColour bg = view.panel->GetBackgroundColour();
    EXPECT_EQ(drawn_area(render(view.panel), bg), wxRect(300, 250, 1000, 500));
    EXPECT_EQ(view.panel->rescale_count(), 0) << "drawn at its own size";

    view.panel->set_zoom(2.0);
    EXPECT_EQ(drawn_area(render(view.panel), bg), wxRect(0, 100, 1600, 800));
    render(view.panel);
    EXPECT_EQ(view.panel->rescale_count(), 1) << "the scaled photo is kept between repaints";

    // The next photo comes at zoom 1 again.
    show_bitmap({400, 300});
    EXPECT_EQ(view.panel->zoom(), 1.0);
    EXPECT_EQ(drawn_area(render(view.panel), bg), wxRect(600, 350, 400, 300));

    view.photos.on_photo_loaded(wxBitmap(), "", view.photos.latest_load_request());
    EXPECT_FALSE(view.panel->displayed_bitmap().IsOk()) << "an undecodable photo shows the no-photo text";
}

TEST_F(PhotoPanelTest, CtrlAndTheWheelZoomWithinLimitsAndNeverNavigate) {
    show_bitmap({400, 300});
    for (int notch = 0; notch < 25; ++notch) wheel(120, true);
    EXPECT_DOUBLE_EQ(view.panel->zoom(), 8.0);
    wheel(-120, true);
    EXPECT_NEAR(view.panel->zoom(), 8.0 / 1.1, 1e-9);
    for (int notch = 0; notch < 60; ++notch) wheel(-120, true);
    EXPECT_DOUBLE_EQ(view.panel->zoom(), 0.1);
    wheel(-40, true);  // less than a notch toward the user still counts as one
    EXPECT_DOUBLE_EQ(view.panel->zoom(), 0.1);

    set_control("zoom", false);
    wheel(120, true);
    EXPECT_DOUBLE_EQ(view.panel->zoom(), 0.1);
    EXPECT_TRUE(recorder.topics.empty()) << "the wheel never navigates while Ctrl is held";
}

TEST_F(PhotoPanelTest, ThePlainWheelNavigatesBySign) {
    view.show_photos({test_photo("astronaut.png"), test_photo("coffee.png"), test_photo("chelsea.png")});
    recorder.topics.clear();
    wheel(120, false);   // away from the user
    wheel(-120, false);  // toward the user
    wheel(40, false);    // less than a notch away: 0 steps
    wheel(-40, false);   // less than a notch toward: -1
    EXPECT_EQ(recorder.topics, (Topics{"prev", "next", "next", "next"}));
    set_control("navigation", false);
    wheel(120, false);
    EXPECT_EQ(recorder.topics.size(), 4u);
}

TEST_F(PhotoPanelTest, AClickActsAfter200MsAndADoubleClickInstead) {
    const PhotoList list = {test_photo("astronaut.png"), test_photo("coffee.png"), test_photo("chelsea.png")};
    view.show_photos(list);
    wxUIActionSimulator mouse;
    mouse.MouseMove(panel_centre());
    settle();

    // The press itself decides nothing; the timer it starts does.
    // (The selection controller answers "photo.select" with "photo.next", which
    // reaches this late subscriber first.)
    press(wxEVT_LEFT_DOWN);
    EXPECT_TRUE(view.panel->click_pending());
    EXPECT_TRUE(recorder.topics.empty()) << "nothing until the timer fires";
    ASSERT_TRUE(pump_until([&] { return !view.panel->click_pending(); }, 2s));
    EXPECT_EQ(recorder.topics, (Topics{"next", "select:" + list[0]}));
    EXPECT_TRUE(view.project.is_selected(list[0]));

    // A real double click: its second press stops the first one's timer, so
    // once no timer is pending the outcome is final.
    settle();
    mouse.MouseDblClick();
    ASSERT_TRUE(pump_until([&] { return !recorder.topics.empty() && !view.panel->click_pending(); }, 2s));
    EXPECT_EQ(recorder.topics, (Topics{"prev"})) << "a double click selects nothing";

    settle();
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return !recorder.topics.empty(); }, 2s));
    EXPECT_EQ(recorder.topics, (Topics{"next", "reject:" + list[0]}));

    settle();
    mouse.MouseDblClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(pump_until([&] { return !recorder.topics.empty() && !view.panel->click_pending(); }, 2s));
    EXPECT_EQ(recorder.topics, (Topics{"next"}));
}

TEST_F(PhotoPanelTest, TheSwitchesAreReadWhenTheActionHappens) {
    view.show_photos({test_photo("astronaut.png"), test_photo("coffee.png")});
    wxUIActionSimulator mouse;
    mouse.MouseMove(panel_centre());
    settle();

    set_control("navigation", false);
    mouse.MouseDblClick();
    pump_for(700ms);
    mouse.MouseDblClick(wxMOUSE_BTN_RIGHT);
    pump_for(700ms);
    EXPECT_TRUE(recorder.topics.empty()) << "no navigation, and no select or reject either";

    // Off when pressed, on again before the timer fires: the click counts.
    set_control("select_reject", false);
    press(wxEVT_RIGHT_DOWN);
    ASSERT_TRUE(view.panel->click_pending());
    set_control("select_reject", true);
    ASSERT_TRUE(pump_until([&] { return !view.panel->click_pending(); }, 2s));
    ASSERT_FALSE(recorder.topics.empty());
    EXPECT_EQ(recorder.topics.back(), "reject:" + test_photo("astronaut.png"));

    // On when pressed, off before the timer fires: nothing.
    settle();
    press(wxEVT_LEFT_DOWN);
    ASSERT_TRUE(view.panel->click_pending());
    set_control("select_reject", false);
    ASSERT_TRUE(pump_until([&] { return !view.panel->click_pending(); }, 2s));
    EXPECT_TRUE(recorder.topics.empty());
}

TEST_F(PhotoPanelTest, InGridModeTheGridFillsThePaneAndTakesTheMouse) {
    view.show_photos({test_photo("astronaut.png"), test_photo("coffee.png")});
    EXPECT_FALSE(view.grid()->IsShown()) << "hidden at start";
    view.set_grid(true);
    ASSERT_TRUE(view.grid()->IsShown());
    EXPECT_EQ(view.grid()->GetSize(), view.panel->GetClientSize());

    recorder.topics.clear();
    wxUIActionSimulator mouse;
    // Inside the grid but on no photo (below the first row).
    mouse.MouseMove(view.grid()->ClientToScreen(wxPoint(100, 600)));
    pump_for(100ms);
    // (A right click would open the grid's context menu, which waits for the user.)
    mouse.MouseClick();
    pump_for(400ms);
    wheel(120, false);
    EXPECT_TRUE(recorder.topics.empty()) << "the photo area does nothing in grid mode";

    view.set_grid(false);
    EXPECT_FALSE(view.grid()->IsShown());
}
