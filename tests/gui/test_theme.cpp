#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "utils/theme.h"

using namespace orvanta;

namespace {

// An owner-drawn button as the side panel's blocks use.
class OwnerDrawnButton : public wxControl, public ThemedButton {
public:
    explicit OwnerDrawnButton(wxWindow* parent) : wxControl(parent, wxID_ANY) {}
};

}  // namespace

TEST(ThemeWalk, ColoursTheListedKindsAndLeavesTheRestAlone) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "theme");
    auto* panel = new wxPanel(frame);
    auto* sub_panel = new wxPanel(panel);
    auto* label = new wxStaticText(sub_panel, wxID_ANY, "label");
    auto* button = new wxButton(panel, wxID_ANY, "native");
    auto* generic = new OwnerDrawnButton(panel);
    auto* text = new wxTextCtrl(panel, wxID_ANY);
    auto* choice = new wxChoice(panel, wxID_ANY);
    auto* list = new wxListBox(panel, wxID_ANY);
    auto* check = new wxCheckBox(panel, wxID_ANY, "check");
    auto* splitter = new wxSplitterWindow(panel);
    auto* behind_splitter = new wxPanel(splitter);

    apply_theme(panel, "dark");
    const ThemeSettings& dark = DARK_THEME;
    EXPECT_EQ(panel->GetBackgroundColour(), dark.at("bg"));
    EXPECT_EQ(sub_panel->GetBackgroundColour(), wxColour(45, 45, 45));
    EXPECT_EQ(label->GetForegroundColour(), dark.at("fg"));
    // Untouched means no colour of its own was set.
    EXPECT_FALSE(label->UseBackgroundColour());
    for (wxWindow* b : {static_cast<wxWindow*>(button), static_cast<wxWindow*>(generic)}) {
        EXPECT_EQ(b->GetBackgroundColour(), dark.at("btn_bg"));
        EXPECT_EQ(b->GetForegroundColour(), dark.at("btn_fg"));
    }
    for (wxWindow* w : {static_cast<wxWindow*>(text), static_cast<wxWindow*>(choice)}) {
        EXPECT_EQ(w->GetBackgroundColour(), dark.at("bg"));
        EXPECT_EQ(w->GetForegroundColour(), dark.at("fg"));
    }
    for (wxWindow* w : {static_cast<wxWindow*>(list), static_cast<wxWindow*>(check),
                        static_cast<wxWindow*>(splitter), static_cast<wxWindow*>(behind_splitter)}) {
        EXPECT_FALSE(w->UseBackgroundColour()) << w->GetClassInfo()->GetClassName();
        EXPECT_FALSE(w->UseForegroundColour()) << w->GetClassInfo()->GetClassName();
    }

    // A block that sets its own colours after the walk keeps them.
    generic->SetBackgroundColour(wxColour(UI_THEME_COLORS::GREEN_BG));
    apply_theme(sub_panel, "light");
    EXPECT_EQ(generic->GetBackgroundColour(), wxColour("#4db34d"));
    EXPECT_EQ(label->GetForegroundColour(), LIGHT_THEME.at("fg"));
    frame->Destroy();
}

TEST(ThemeWalk, NamesResolveThroughTheDesktopAppearance) {
    const bool dark_desktop = wxSystemSettings::GetAppearance().IsDark();
    EXPECT_EQ(get_actual_theme_name("system"), dark_desktop ? ThemeNames::DARK : ThemeNames::LIGHT);
    EXPECT_EQ(get_actual_theme_name("DARK"), ThemeNames::DARK);
    EXPECT_EQ(get_actual_theme_name("Light"), ThemeNames::LIGHT);
    EXPECT_EQ(get_actual_theme_name("solarized"), ThemeNames::LIGHT);
    EXPECT_EQ(&get_theme_settings("dark"), &DARK_THEME);
    EXPECT_EQ(&get_theme_settings("other"), &LIGHT_THEME);
    EXPECT_EQ(DARK_THEME.size(), 15u);
    EXPECT_EQ(LIGHT_THEME.size(), 15u);
    for (const auto& [key, colour] : DARK_THEME) EXPECT_EQ(LIGHT_THEME.count(key), 1u) << key;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "style");
    const wxColour fg = frame->GetForegroundColour();
    set_widget_style(frame, wxColour(1, 2, 3), std::nullopt);
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(frame->GetForegroundColour(), fg);
    frame->Destroy();
}
