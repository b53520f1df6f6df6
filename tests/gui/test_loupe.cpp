// The loupe under Xvfb: real pixels on screen from the full-resolution decode,
// upright photos, the middle button, and a drag that pans without deciding.

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/stattext.h>

#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "view_test_support.h"
#include "widgets/compare_panel.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/status_block.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Drives the panel through ViewHarness: commands and mouse events are sent straight to it, while
// the results are read back both from the loupe's state and from the pixels on the screen.
class LoupeTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in the same test writes over the first photo.
    std::string checker_photo(wxSize size) {
        return write_checker_photo((view.home.path() / "checker.png").string(), size);
    }
    // What the X server shows of the pane.
    wxImage shot(const std::string& name) {
        // The event loop has to run first, or the capture could still show what was painted before
        // the last command.
        pump_for(100ms);
        // The area is the client area in screen coordinates, so pixel (x, y) of the image is point
        // (x, y) of the pane.
        const wxRect area(view.panel->ClientToScreen(wxPoint(0, 0)), view.panel->GetClientSize());
        return wxImage(wxString(save_screen_area(area, name)), wxBITMAP_TYPE_PNG);
    }
    // Sends the command rather than a key press. The loupe is open as soon as the command returns,
    // but the full decode comes later, and pixel checks must wait for it.
    void open_by_key() {
        AppEvents::view_loupe();
        ASSERT_TRUE(view.panel->loupe().is_open());
        ASSERT_TRUE(pump_until([&] { return view.panel->loupe().has_full_resolution(); }, 20s));
    }
    // `at` is in the target's client coordinates, and a null target means the photo panel. The
    // button state is passed separately because the event type does not set it: a motion counts as
    // a drag only with `left_down` true.
    void mouse(wxEventType type, wxPoint at, bool left_down = false, wxWindow* target = nullptr) {
        if (!target) target = view.panel;
        wxMouseEvent event(type);
        event.SetEventObject(target);
        event.SetPosition(at);
        event.m_leftDown = left_down;
        target->GetEventHandler()->ProcessEvent(event);
    }

    ViewHarness view;
};

// The checker's own pixels in a square at the middle of the image.
int middle_alternating_pixels(const wxImage& image, int side) {
    return alternating_pixels(image, wxPoint(image.GetWidth() / 2, image.GetHeight() / 2), side);
}

}  // namespace

TEST_F(LoupeTest, AtOneToOneTheScreenShowsThePhotosOwnPixels) {
    view.show_photos({checker_photo({4200, 2100})});
    const wxImage fitted = shot("loupe_fitted");
    ASSERT_TRUE(fitted.IsOk());
    // Shrinking 4200 pixels to 1600 blends black and white neighbours, so fewer than 100 of the
    // 10,000 pixels tested may still alternate.
    EXPECT_LT(middle_alternating_pixels(fitted, 100), 100) << "the fitted view is a shrunk photo: grey";
    const int grey = fitted.GetRed(fitted.GetWidth() / 2, fitted.GetHeight() / 2);
    EXPECT_GT(grey, 60);
    EXPECT_LT(grey, 200);

    open_by_key();
    EXPECT_EQ(view.panel->loupe().view()->scale, 1.0);
    const wxImage loupe = shot("loupe_one_to_one");
    ASSERT_TRUE(loupe.IsOk());
    // All 10,000 pixels have to alternate; any smoothing or scaling in the drawing would break the
    // pattern.
    EXPECT_EQ(middle_alternating_pixels(loupe, 100), 100 * 100) << "every pixel is a photo pixel, black next to white";

    AppEvents::view_loupe();  // Z again: the fitted view
    EXPECT_FALSE(view.panel->loupe().is_open());
    EXPECT_LT(middle_alternating_pixels(shot("loupe_closed"), 100), 100);
}

TEST_F(LoupeTest, AnExifRotatedPhotoIsUprightAtOneToOne) {
    // Stored 64 x 32 with orientation 6: upright it is 32 x 64, blue, red / white, green.
    view.show_photos({test_photo("images/orientation_6.jpg")});
    open_by_key();
    EXPECT_EQ(view.panel->loupe().view()->photo, wxSize(32, 64));
    const wxImage image = shot("loupe_rotated");
    // At one to one the 32 x 64 photo sits in the middle of the pane, so its corner is half its
    // size, 16 and 32 pixels, from the centre.
    const wxPoint top_left(image.GetWidth() / 2 - 16, image.GetHeight() / 2 - 32);
    auto colour = [&](int x, int y) {
        const int r = image.GetRed(top_left.x + x, top_left.y + y), g = image.GetGreen(top_left.x + x, top_left.y + y),
                  b = image.GetBlue(top_left.x + x, top_left.y + y);
        // White is tested first because all its channels are high; after that the strongest
        // channel names the colour, which tolerates inexact JPEG values.
        if (std::min({r, g, b}) >= 200) return 'W';
        return r > g && r > b ? 'R' : g > b ? 'G' : 'B';
    };
    // The four points are the centres of the 16 x 32 quarters, read row by row, so a wrong turn or
    // a mirrored photo changes the order of the letters.
    EXPECT_EQ(std::string({colour(8, 16), colour(24, 16), colour(8, 48), colour(24, 48)}), "BRWG");
}

TEST_F(LoupeTest, TheMiddleButtonOpensUnderThePointerAndADragPansWithoutDeciding) {
    const std::string photo = checker_photo({4200, 2100});
    view.show_photos({photo});
    // The fitted scale is 1600 / 4200, so x is 1200 * 2.625 = 3150 and y is (300 - 100) * 2.625 =
    // 525 in the photo.
    const wxPoint pointer(1200, 300);
    mouse(wxEVT_MIDDLE_DOWN, pointer);
    ASSERT_TRUE(view.panel->loupe().is_open());
    // Fitted, the photo is 1600 x 800 at (0, 100): the pointer is over photo point (3150, 525).
    const LoupeView opened = *view.panel->loupe().view();
    const PhotoPoint under = to_pane(opened, view.panel->GetClientSize(), {3150, 525});
    EXPECT_NEAR(under.x, pointer.x, 2);
    EXPECT_NEAR(under.y, pointer.y, 2);

    mouse(wxEVT_LEFT_DOWN, {800, 500}, true);
    mouse(wxEVT_MOTION, {700, 450}, true);
    mouse(wxEVT_LEFT_UP, {700, 450});
    const LoupeView dragged = *view.panel->loupe().view();
    // The photo follows the pointer, so the centre moves the other way: 100 pixels left and 50 up
    // add 100 and 50 at one to one.
    EXPECT_DOUBLE_EQ(dragged.centre.x, opened.centre.x + 100);
    EXPECT_DOUBLE_EQ(dragged.centre.y, opened.centre.y + 50);
    // A click is acted on only after a delay, so the check waits past it; an earlier look would
    // miss a late selection.
    pump_for(std::chrono::milliseconds(PhotoPanel::CLICK_DELAY_MS + 200));
    EXPECT_FALSE(view.project.is_selected(photo)) << "a press in the loupe is no click";

    mouse(wxEVT_MIDDLE_DOWN, pointer);
    EXPECT_FALSE(view.panel->loupe().is_open());
}

// Compare's panes under the loupe together: each shows its own photo's pixels,
// a pan moves them all, and a click only picks the active pane.
TEST_F(LoupeTest, InCompareTheLoupeShowsRealPixelsInEveryPaneAtOnePosition) {
    const PhotoList pair{write_checker_photo((view.home.path() / "a.png").string(), {3000, 2000}),
                         write_checker_photo((view.home.path() / "b.png").string(), {3000, 2000})};
    view.show_photos(pair);
    AppEvents::view_compare();
    ComparePanel* compare = view.panel->compare_panel;
    ASSERT_TRUE(compare->is_open());
    ASSERT_TRUE(pump_until([&] { return compare->has_preview(0) && compare->has_preview(1); }, 20s));
    // The point is used both in screenshots of the photo panel and in events sent to the compare
    // panel, which relies on the two sharing one origin.
    auto centre = [&](std::size_t pane) {
        const wxRect area = compare->photo_rect(pane);
        return area.GetPosition() + area.GetSize() / 2;
    };
    wxImage image = shot("compare_loupe_fitted");
    for (std::size_t pane : {0u, 1u}) EXPECT_LT(alternating_pixels(image, centre(pane), 60), 60) << pane;

    AppEvents::view_loupe();
    ASSERT_TRUE(pump_until([&] { return compare->has_full_resolution(0) && compare->has_full_resolution(1); }, 20s));
    image = shot("compare_loupe_one_to_one");
    for (std::size_t pane : {0u, 1u}) EXPECT_EQ(alternating_pixels(image, centre(pane), 60), 60 * 60) << pane;

    // The start is read from pane 1 and the result from pane 0, so the check holds only if the
    // panes share their position.
    const PhotoPoint before = compare->loupe_view(1)->centre;
    AppEvents::view_loupe_pan({.tenths_x = 1, .tenths_y = 0});
    EXPECT_GT(compare->loupe_view(0)->centre.x, before.x);
    EXPECT_EQ(compare->loupe_view(0)->centre, compare->loupe_view(1)->centre) << "one position for all panes";
    AppEvents::view_loupe_scale({.steps = 1});
    EXPECT_EQ(compare->loupe_view(1)->scale, 2.0);

    // A press that moves 30 pixels before release both pans and picks: pane 1 becomes active and
    // the panes still share one centre.
    mouse(wxEVT_LEFT_DOWN, centre(1), true, compare);
    mouse(wxEVT_MOTION, centre(1) + wxPoint(-30, 0), true, compare);
    mouse(wxEVT_LEFT_UP, centre(1) + wxPoint(-30, 0), false, compare);
    EXPECT_EQ(compare->compared()->active, 1u);
    EXPECT_EQ(compare->loupe_view(0)->centre, compare->loupe_view(1)->centre);
    pump_for(std::chrono::milliseconds(PhotoPanel::CLICK_DELAY_MS + 200));
    EXPECT_FALSE(view.project.is_selected(pair[1])) << "a click in compare picks a pane and decides nothing";

    AppEvents::view_loupe();
    // With the loupe closed there is no view to return, so the result may be dereferenced only
    // while it is open.
    EXPECT_FALSE(compare->loupe_view(0));
    EXPECT_FALSE(compare->has_full_resolution(0)) << "the full decodes go with the loupe";
    AppEvents::view_compare();
    EXPECT_FALSE(compare->is_open());
    EXPECT_FALSE(compare->IsShown());
}

// Real key presses on the X server, through the shipped shortcut file.
class LoupeKeysTest : public LiveWindowTest {
protected:
    // A grey photo of `size` with a white spot, written into the home folder.
    std::string large_photo(const std::string& name, wxSize size) {
        wxImage image(size);
        image.SetRGB(wxRect(size), 90, 90, 90);
        image.SetRGB(wxRect(size.x / 3, size.y / 3, 50, 50), 255, 255, 255);
        const std::string path = (home.path() / name).string();
        // EXPECT is used because ASSERT cannot return from a function with a result; the path is
        // returned even when saving failed.
        EXPECT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG));
        return path;
    }
};

TEST_F(LoupeKeysTest, TheKeysOpenStepPanAndCloseTheLoupeAndTheStatusBlockShowsTheScale) {
    photos().on_photos_found({large_photo("a.png", {4000, 3000}), large_photo("b.png", {3000, 2000})});
    // The index alone does not show that the photo is ready, so the wait also asks for a displayed
    // bitmap.
    ASSERT_TRUE(pump_until([&] { return photos().current_index() == 0 && window->photo_panel->displayed_bitmap().IsOk(); }));
    focus_photo();
    // A reference, so each later check reads the loupe's present state.
    const LoupeMode& loupe = window->photo_panel->loupe();
    auto press = [&](int key, int modifiers = wxMOD_NONE) {
        sim.Char(key, modifiers);
        pump_for(150ms);
    };
    auto info = [&] { return window->right_panel->status_block->photo_info_label->GetLabel().utf8_string(); };

    press('Z');
    ASSERT_TRUE(loupe.is_open());
    EXPECT_EQ(loupe.view()->scale, 1.0);
    EXPECT_NE(info().find("Zoom: 1:1"), std::string::npos) << info();
    save_screenshot(window, "loupe_window");
    press('+');
    EXPECT_EQ(loupe.view()->scale, 2.0);
    // Two steps down from 2.0 pass 1.0 and end at 0.5, shown as 1:2; the later plus restores 1.0,
    // the scale expected on the next photo.
    press('-');
    press('-');
    EXPECT_EQ(loupe.view()->scale, 0.5);
    EXPECT_NE(info().find("Zoom: 1:2"), std::string::npos) << info();
    press('+');
    const PhotoPoint before = loupe.view()->centre;
    press(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_GT(loupe.view()->centre.x, before.x) << "Shift+Right shows more of the right";
    EXPECT_EQ(photos().current_index(), 0) << "Shift+Right is no Right";

    // Right keeps its meaning and the loupe stays open on the next photo, at its scale.
    press(WXK_RIGHT);
    ASSERT_TRUE(pump_until([&] { return photos().current_index() == 1; }));
    ASSERT_TRUE(loupe.is_open());
    // The size is that of b.png, which shows that the open loupe has moved to the new photo and
    // not kept the 4000 x 3000 one.
    EXPECT_EQ(loupe.view()->photo, wxSize(3000, 2000));
    EXPECT_EQ(loupe.view()->scale, 1.0);

    press('Z');
    EXPECT_FALSE(loupe.is_open());
    EXPECT_EQ(info().find("Zoom"), std::string::npos) << info();
}
