/*
 * Checks how theme colours are chosen and applied. The first test builds a small window tree, runs
 * apply_theme over part of it and reads back the colours each kind of widget got; the second
 * resolves theme names to the two colour records and sets a single widget's style. The last one
 * measures contrast ratios of the fixed button fills and of text and background pairs in both
 * records. The tests share no state, and those that create a frame destroy it at the end.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "utils/theme.h"

using namespace orvanta;

namespace {

// An owner-drawn button as the side panel's blocks use.
class OwnerDrawnButton : public wxControl, public ThemedButton {
public:
    // Adds nothing of its own: apart from the ThemedButton base this is a plain wxControl, and it
    // must still receive the button colours.
    explicit OwnerDrawnButton(wxWindow* parent) : wxControl(parent, wxID_ANY) {}
};

}  // namespace

// The walk starts at the panel, not at the frame. Destroying the frame at the end also deletes its
// children, so none of them is deleted here.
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
    // A panel would normally be coloured. Under a splitter it must stay untouched, which shows
    // that the walk does not go on below that kind of window.
    auto* behind_splitter = new wxPanel(splitter);
    // A static box holds its group's controls as its children.
    auto* box = new wxStaticBox(panel, wxID_ANY, "group");
    auto* in_box = new wxStaticText(box, wxID_ANY, "in the group");
    auto* button_in_box = new OwnerDrawnButton(box);

    apply_theme(panel, "dark");
    const ThemeSettings& dark = DARK_THEME;
    EXPECT_EQ(panel->GetBackgroundColour(), dark.at("bg"));
    // A nested panel is reached too, and the literal pins the actual colour where the line above
    // only compares with the record.
    EXPECT_EQ(sub_panel->GetBackgroundColour(), wxColour(45, 45, 45));
    EXPECT_EQ(label->GetForegroundColour(), dark.at("fg"));
    // Untouched means no colour of its own was set.
    EXPECT_FALSE(label->UseBackgroundColour());
    for (wxWindow* b : {static_cast<wxWindow*>(button), static_cast<wxWindow*>(generic)}) {
        EXPECT_EQ(b->GetBackgroundColour(), dark.at("btn_bg"));
        EXPECT_EQ(b->GetForegroundColour(), dark.at("btn_fg"));
    }
    // Unlike the splitter, the static box is passed through: the text and the button inside it get
    // the same colours as those outside.
    EXPECT_EQ(in_box->GetForegroundColour(), dark.at("fg"));
    EXPECT_EQ(button_in_box->GetBackgroundColour(), dark.at("btn_bg"));
    for (wxWindow* w :
         {static_cast<wxWindow*>(text), static_cast<wxWindow*>(choice), static_cast<wxWindow*>(box)}) {
        EXPECT_EQ(w->GetBackgroundColour(), dark.at("bg"));
        EXPECT_EQ(w->GetForegroundColour(), dark.at("fg"));
    }
    for (wxWindow* w : {static_cast<wxWindow*>(list), static_cast<wxWindow*>(check),
                        static_cast<wxWindow*>(splitter), static_cast<wxWindow*>(behind_splitter)}) {
        // These flags tell whether a colour was set on the widget itself, so they catch a set
        // colour even if it equals the default. The class name in the message tells which widget
        // failed.
        EXPECT_FALSE(w->UseBackgroundColour()) << w->GetClassInfo()->GetClassName();
        EXPECT_FALSE(w->UseForegroundColour()) << w->GetClassInfo()->GetClassName();
    }

    // A block that sets its own colours after the walk keeps them.
    generic->SetBackgroundColour(wxColour(UI_THEME_COLORS::GREEN_BG));
    // Only the sub-panel's subtree is walked again. The label in it turns light, while the button,
    // a child of the outer panel, keeps its green.
    apply_theme(sub_panel, "light");
    EXPECT_EQ(generic->GetBackgroundColour(), wxColour("#4db34d"));
    EXPECT_EQ(label->GetForegroundColour(), LIGHT_THEME.at("fg"));
    frame->Destroy();
}

TEST(ThemeWalk, NamesResolveThroughTheDesktopAppearance) {
    // The expected result for "system" depends on the desktop the test runs on, so it is asked for
    // here instead of being fixed.
    const bool dark_desktop = wxSystemSettings::GetAppearance().IsDark();
    EXPECT_EQ(get_actual_theme_name("system"), dark_desktop ? ThemeNames::DARK : ThemeNames::LIGHT);
    EXPECT_EQ(get_actual_theme_name("DARK"), ThemeNames::DARK);
    EXPECT_EQ(get_actual_theme_name("Light"), ThemeNames::LIGHT);
    // Case is ignored, and an unknown name falls back to light.
    EXPECT_EQ(get_actual_theme_name("solarized"), ThemeNames::LIGHT);
    // Comparing addresses shows that the shared record itself is returned, not a copy.
    EXPECT_EQ(&get_theme_settings("dark"), &DARK_THEME);
    EXPECT_EQ(&get_theme_settings("other"), &LIGHT_THEME);
    EXPECT_EQ(DARK_THEME.size(), 16u);
    EXPECT_EQ(LIGHT_THEME.size(), 16u);
    // With equal sizes, finding each dark key in the light record proves that both have the same
    // keys.
    for (const auto& [key, colour] : DARK_THEME) EXPECT_EQ(LIGHT_THEME.count(key), 1u) << key;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "style");
    const wxColour fg = frame->GetForegroundColour();
    // An empty optional leaves that colour as it was; only the background changes.
    set_widget_style(frame, wxColour(1, 2, 3), std::nullopt);
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(frame->GetForegroundColour(), fg);
    frame->Destroy();
}

TEST(ThemeColours, TextReadsAtBetterThan4Point5To1) {
    // The worked example of the accessibility guidelines: black on white is 21:1.
    EXPECT_DOUBLE_EQ(contrast_ratio(*wxBLACK, *wxWHITE), 21.0);
    // Equal colours give the lowest ratio, 1, and swapping the two arguments must not change the
    // result.
    EXPECT_DOUBLE_EQ(contrast_ratio(wxColour(45, 45, 45), wxColour(45, 45, 45)), 1.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(*wxWHITE, wxColour(128, 128, 128)),
                     contrast_ratio(wxColour(128, 128, 128), *wxWHITE));

    // The fixed fills of the action buttons: light ones get dark text.
    const struct {
        const char* fill;
        bool dark_text;
    } fills[] = {{UI_THEME_COLORS::GREEN_BG, true},
                 {UI_THEME_COLORS::RED_BG, false},
                 {UI_THEME_COLORS::SKY_BLUE_BG, true},
                 {UI_THEME_COLORS::DARK_BLUE_BG, false},
                 {UI_THEME_COLORS::YELLOW_BG, true}};
    for (const auto& f : fills) {
        const wxColour text = readable_text_colour(wxColour(f.fill));
        // The choice is between charcoal and white only, and whichever is taken must also reach
        // 4.5 on its fill.
        EXPECT_EQ(text, f.dark_text ? wxColour(UI_THEME_COLORS::CHARCOAL) : *wxWHITE) << f.fill;
        EXPECT_GE(contrast_ratio(text, wxColour(f.fill)), 4.5) << f.fill;
    }
    // Values and information lines ("grey") and plain texts ("fg") on "bg".
    for (const ThemeSettings* record : {&DARK_THEME, &LIGHT_THEME}) {
        for (const char* key : {"grey", "fg", "btn_fg", "review_text"}) {
            // The key is wrapped in a std::string because comparing two char pointers with ==
            // would compare addresses. Button text is measured on the button fill, the other three
            // on "bg".
            const char* on = std::string(key) == "btn_fg" ? "btn_bg" : "bg";
            EXPECT_GE(contrast_ratio(record->at(key), record->at(on)), 4.5) << key << " on " << on;
        }
    }
}
