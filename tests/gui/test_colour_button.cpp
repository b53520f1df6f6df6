#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "utils/theme.h"
#include "widgets/colour_button.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Colours are compared as #rrggbb, so that a failure shows them.
std::string hex(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

class ColourButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(600, 300));
        panel = new wxPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        copy = new ColourButton(panel, wxID_ANY, wxString::FromUTF8("📋 Copy Photos"), wxDefaultSize, true);
        fixed = new ColourButton(panel, wxID_ANY, "Fixed", wxSize(-1, 28));
        wide = new ColourButton(panel, wxID_ANY, "x", wxSize(200, 40));
        disabled = new ColourButton(panel, wxID_ANY, wxString::FromUTF8("✓ Select"), wxDefaultSize, true);
        for (ColourButton* b : {copy, fixed, wide, disabled}) sizer->Add(b, 0, wxALL, 5);
        panel->SetSizer(sizer);
        apply_theme(panel, "dark");
        copy->SetBackgroundColour(wxColour(UI_THEME_COLORS::SKY_BLUE_BG));
        copy->SetForegroundColour(*wxWHITE);
        disabled->SetBackgroundColour(wxColour(UI_THEME_COLORS::GREEN_BG));
        disabled->SetForegroundColour(*wxWHITE);
        disabled->Disable();
        frame->Show();
        pump_until([&] { return copy->IsShownOnScreen(); });
        pump_for(200ms);
    }
    void TearDown() override {
        frame->Destroy();
        pump_for(50ms);
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    ColourButton *copy = nullptr, *fixed = nullptr, *wide = nullptr, *disabled = nullptr;
};

// What the X server shows of a window, read back from a saved screenshot.
class Shot {
public:
    Shot(wxWindow* window, const std::string& name)
        : _image(wxString::FromUTF8(save_screen_area(window->GetScreenRect(), name)), wxBITMAP_TYPE_PNG) {}
    bool ok() const { return _image.IsOk(); }
    wxSize size() const { return _image.GetSize(); }
    wxColour at(int x, int y) const {
        return {_image.GetRed(x, y), _image.GetGreen(x, y), _image.GetBlue(x, y)};
    }
    int count(const wxColour& colour) const {
        int found = 0;
        for (int y = 0; y < _image.GetHeight(); ++y) {
            for (int x = 0; x < _image.GetWidth(); ++x) found += at(x, y) == colour;
        }
        return found;
    }

private:
    wxImage _image;
};

// The face is filled edge to edge in `face`, except the rounded corners, which
// show the parent's background.
void expect_face(const Shot& shot, const wxColour& face, const wxColour& parent) {
    ASSERT_TRUE(shot.ok());
    const int w = shot.size().x, h = shot.size().y;
    EXPECT_EQ(hex(shot.at(0, 0)), hex(parent)) << "top left corner";
    EXPECT_EQ(hex(shot.at(w - 1, h - 1)), hex(parent)) << "bottom right corner";
    for (const wxPoint p :
         {wxPoint(4, h / 2), wxPoint(w - 5, h / 2), wxPoint(w / 2, 3), wxPoint(w / 2, h - 4)})
        EXPECT_EQ(hex(shot.at(p.x, p.y)), hex(face)) << "face at " << p.x << "," << p.y;
}

}  // namespace

TEST_F(ColourButtonTest, DrawsItsFaceAndLabelInItsColours) {
    const wxColour parent = panel->GetBackgroundColour();
    const wxColour sky(UI_THEME_COLORS::SKY_BLUE_BG);
    {
        const Shot shot(copy, "colour_button_copy");
        expect_face(shot, sky, parent);
        EXPECT_GT(shot.count(*wxWHITE), 40) << "the label is drawn in white";
    }
    {
        // Not coloured by the fixture: the theme walk gave it the theme's button colours.
        const ThemeSettings& dark = get_theme_settings("dark");
        const Shot shot(fixed, "colour_button_fixed");
        expect_face(shot, dark.at("btn_bg"), parent);
        EXPECT_GT(shot.count(dark.at("btn_fg")), 8) << "the label in the theme's button text colour";
        EXPECT_EQ(shot.size().y, 28) << "a given height is kept";
    }
    {
        const Shot shot(wide, "colour_button_wide");
        EXPECT_EQ(shot.size(), wxSize(200, 40));
    }
    {
        // Disabled: drawn dimmed towards grey, text blended into the face.
        const wxColour green(UI_THEME_COLORS::GREEN_BG);
        const wxColour dimmed = disabled->face_colour();
        EXPECT_NE(hex(dimmed), hex(green));
        EXPECT_NEAR(dimmed.Red(), green.Red() + (128 - green.Red()) * 0.55, 1.0);
        const Shot shot(disabled, "colour_button_disabled");
        expect_face(shot, dimmed, parent);
        EXPECT_EQ(shot.count(green), 0) << "the set colour is not drawn while disabled";
        EXPECT_EQ(shot.count(*wxWHITE), 0) << "nor the set text colour";
        EXPECT_GT(shot.count(disabled->text_colour()), 20) << "the label in the dimmed text colour";
        EXPECT_EQ(hex(disabled->GetBackgroundColour()), hex(green)) << "the colour it was given stays";
    }
    EXPECT_EQ(copy->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(fixed->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The size follows the text.
    const int before = copy->GetBestSize().x;
    copy->SetLabel(wxString::FromUTF8("📋 Copy Photos and more"));
    EXPECT_GT(copy->GetBestSize().x, before);
    save_screenshot(frame, "colour_buttons");
}

TEST_F(ColourButtonTest, APressDarkensTheFaceAndAReleaseOnTheButtonClicks) {
    std::vector<wxCommandEvent> clicks;
    copy->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) { clicks.push_back(event); });
    const wxColour sky(UI_THEME_COLORS::SKY_BLUE_BG);
    // A fifth of the way to black, as the button darkens its face.
    auto darker = [](unsigned char c) { return static_cast<unsigned char>(c + (0 - c) * 0.2); };
    const wxColour pressed(darker(sky.Red()), darker(sky.Green()), darker(sky.Blue()));

    wxUIActionSimulator sim;
    sim.MouseMove(copy->GetScreenRect().GetPosition() + wxPoint(10, 10));
    ASSERT_TRUE(pump_until([&] { return copy->GetScreenRect().Contains(wxGetMousePosition()); }));
    sim.MouseDown();
    ASSERT_TRUE(pump_until([&] { return copy->face_colour() == pressed; }));
    EXPECT_TRUE(pump_until(
        [&] {
            const Shot shot(copy, "colour_button_pressed");
            return shot.ok() && shot.at(4, shot.size().y / 2) == pressed;
        },
        5s))
        << "held down, the face is drawn darker";
    EXPECT_TRUE(clicks.empty()) << "a press alone does not click";
    sim.MouseUp();
    ASSERT_TRUE(pump_until([&] { return clicks.size() == 1; }));
    EXPECT_EQ(clicks[0].GetId(), copy->GetId());
    EXPECT_EQ(clicks[0].GetEventObject(), copy);
    EXPECT_EQ(hex(copy->face_colour()), hex(sky)) << "released, the face is its colour again";
    EXPECT_TRUE(copy->HasFocus()) << "a click takes the focus";

    // Pressed on the button but released off it: no click.
    sim.MouseDown();
    ASSERT_TRUE(pump_until([&] { return copy->face_colour() == pressed; }));
    sim.MouseMove(copy->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
    ASSERT_TRUE(pump_until([&] { return !copy->GetScreenRect().Contains(wxGetMousePosition()); }));
    sim.MouseUp();
    ASSERT_TRUE(pump_until([&] { return copy->face_colour() == sky; }));
    EXPECT_EQ(clicks.size(), 1u);
}

// Space and Enter click the focused button, each once per key; a key with a
// modifier, another key, or any key on a disabled button does nothing.
TEST_F(ColourButtonTest, SpaceAndEnterClickTheFocusedButton) {
    int clicks = 0;
    copy->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        EXPECT_EQ(event.GetEventObject(), copy);
        ++clicks;
    });
    int disabled_clicks = 0;
    disabled->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++disabled_clicks; });
    int other_keys = 0;
    frame->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        if (event.GetKeyCode() == 'X') ++other_keys;
        event.Skip();
    });

    copy->SetFocus();
    ASSERT_TRUE(pump_until([&] { return copy->HasFocus(); }));
    wxUIActionSimulator sim;
    sim.Char(WXK_SPACE);
    ASSERT_TRUE(pump_until([&] { return clicks == 1; }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return clicks == 2; }));
    // A plain key that the button does not take, then Ctrl+Space: each reaches the
    // window and clicks nothing. The X key is the marker that both were handled.
    sim.Char(WXK_SPACE, wxMOD_CONTROL);
    sim.Char('x');
    ASSERT_TRUE(pump_until([&] { return other_keys == 1; }));
    EXPECT_EQ(clicks, 2);

    EXPECT_FALSE(disabled->AcceptsFocus());
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    space.SetEventObject(disabled);
    disabled->GetEventHandler()->ProcessEvent(space);
    sim.MouseMove(disabled->GetScreenRect().GetPosition() + wxPoint(10, 10));
    ASSERT_TRUE(pump_until([&] { return disabled->GetScreenRect().Contains(wxGetMousePosition()); }));
    sim.MouseClick();
    // The click went to the disabled button's place; a later click on the enabled
    // one arriving shows that the first one has been handled.
    sim.MouseMove(copy->GetScreenRect().GetPosition() + wxPoint(10, 10));
    ASSERT_TRUE(pump_until([&] { return copy->GetScreenRect().Contains(wxGetMousePosition()); }));
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return clicks == 3; }));
    EXPECT_EQ(disabled_clicks, 0);
}
