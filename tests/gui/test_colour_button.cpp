#include <gtest/gtest.h>

#include <wx/frame.h>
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

}  // namespace

TEST_F(ColourButtonTest, KeepsItsColoursFontAndSize) {
    EXPECT_EQ(copy->GetBackgroundColour(), wxColour("#46b9b9"));
    EXPECT_EQ(copy->GetForegroundColour(), *wxWHITE);
    EXPECT_EQ(copy->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(fixed->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(fixed->GetSize().y, 28);
    EXPECT_EQ(wide->GetSize(), wxSize(200, 40));
    // The size follows the text.
    const int before = copy->GetBestSize().x;
    copy->SetLabel(wxString::FromUTF8("📋 Copy Photos and more"));
    EXPECT_GT(copy->GetBestSize().x, before);
    EXPECT_TRUE(dynamic_cast<ThemedButton*>(copy) != nullptr);

    // Disabled: dimmed look, the set colours unchanged.
    EXPECT_EQ(disabled->GetBackgroundColour(), wxColour("#4db34d"));
    EXPECT_NE(disabled->face_colour(), disabled->GetBackgroundColour());
    EXPECT_EQ(copy->face_colour(), copy->GetBackgroundColour());
    save_screenshot(frame, "colour_buttons");
}

TEST_F(ColourButtonTest, ClicksSpaceAndEnterSendTheButtonEvent) {
    int clicks = 0;
    copy->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; });
    int disabled_clicks = 0;
    disabled->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { ++disabled_clicks; });

    wxUIActionSimulator sim;
    sim.MouseMove(copy->GetScreenRect().GetPosition() + wxPoint(10, 10));
    pump_for(50ms);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return clicks == 1; }));
    EXPECT_TRUE(copy->HasFocus());

    sim.Char(WXK_SPACE);
    ASSERT_TRUE(pump_until([&] { return clicks == 2; }));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return clicks == 3; }));

    EXPECT_FALSE(disabled->AcceptsFocus());
    sim.MouseMove(disabled->GetScreenRect().GetPosition() + wxPoint(10, 10));
    pump_for(50ms);
    sim.MouseClick();
    pump_for(150ms);
    EXPECT_EQ(disabled_clicks, 0);
}
