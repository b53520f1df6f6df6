/*
 * Holds the two colour records, resolves theme names to one of them and applies it to a tree of
 * windows. Names pass through get_actual_theme_name, which consults the desktop for "system", and
 * get_theme_settings returns the matching record. apply_theme then walks the children and sets
 * colours through set_widget_style. Separately, contrast_ratio and readable_text_colour choose
 * legible text for a given fill.
 */
#include "utils/theme.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace orvanta {

namespace {

// dynamic_cast, not wxDynamicCast: the macro static-casts to the asked type
// before it checks, which is undefined behaviour for a window of another type.
template <class T>
bool is_a(const wxWindow* window) {
    // Also works for ThemedButton, which does not derive from wxWindow: dynamic_cast looks at the
    // complete object and can cross to another base.
    return dynamic_cast<const T*>(window) != nullptr;
}

}  // namespace

// Must have the same keys as LIGHT_THEME: apply_theme fetches colours with at(), which throws when
// a key is absent.
const ThemeSettings DARK_THEME = {
    {"bg", wxColour(45, 45, 45)},         {"fg", wxColour(255, 255, 255)},
    {"btn_bg", wxColour(75, 75, 75)},     {"btn_fg", wxColour(255, 255, 255)},
    {"btn_primary", wxColour(0, 123, 255)}, {"btn_action", wxColour(40, 167, 69)},
    {"btn_destructive", wxColour(220, 53, 69)}, {"btn_toggled", wxColour(108, 117, 125)},
    {"btn_disabled", wxColour(60, 60, 60)}, {"green", wxColour(40, 167, 69)},
    {"red", wxColour(220, 53, 69)},       {"cyan", wxColour(23, 162, 184)},
    {"amber", wxColour(255, 193, 7)},     {"teal", wxColour(32, 201, 151)},
    // Lighter than a middle grey, so that values and information lines read at
    // better than 4.5:1 on "bg".
    {"grey", wxColour(160, 160, 160)},
    // A photo up for review, said in words: the review colour where it reads.
    {"review_text", wxColour(255, 193, 7)},
};

const ThemeSettings LIGHT_THEME = {
    {"bg", wxColour(240, 240, 240)},      {"fg", wxColour(0, 0, 0)},
    {"btn_bg", wxColour(220, 220, 220)},  {"btn_fg", wxColour(0, 0, 0)},
    {"btn_primary", wxColour(0, 123, 255)}, {"btn_action", wxColour(40, 167, 69)},
    {"btn_destructive", wxColour(220, 53, 69)}, {"btn_toggled", wxColour(200, 200, 200)},
    {"btn_disabled", wxColour(190, 190, 190)}, {"green", wxColour(40, 167, 69)},
    {"red", wxColour(220, 53, 69)},       {"cyan", wxColour(23, 162, 184)},
    {"amber", wxColour(255, 193, 7)},     {"teal", wxColour(32, 201, 151)},
    {"grey", wxColour(90, 98, 104)},
    // The review colour darkened until it reads on the light background.
    {"review_text", wxColour(133, 90, 0)},
};

std::string_view to_string(ThemeNames name) { return name == ThemeNames::DARK ? "dark" : "light"; }

ThemeNames get_system_theme_name() {
    return wxSystemSettings::GetAppearance().IsDark() ? ThemeNames::DARK : ThemeNames::LIGHT;
}

ThemeNames get_actual_theme_name(std::string_view name) {
    std::string lower(name);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "dark") return ThemeNames::DARK;
    if (lower == "system") return get_system_theme_name();
    return ThemeNames::LIGHT;
}

const ThemeSettings& get_theme_settings(std::string_view name) {
    // The reference points to one of the two global records, so callers may keep it.
    return get_actual_theme_name(name) == ThemeNames::DARK ? DARK_THEME : LIGHT_THEME;
}

void apply_theme(wxWindow* window, std::string_view theme_name) {
    if (window == nullptr) return;
    const ThemeSettings& theme = get_theme_settings(theme_name);
    const wxColour& bg = theme.at("bg");
    const wxColour& fg = theme.at("fg");
    set_widget_style(window, bg, fg);
    for (wxWindow* child : window->GetChildren()) {
        // Tested before the panel case: an owner-drawn button that is itself a panel must get
        // button colours, not the walk for containers.
        if (is_a<wxButton>(child) || is_a<ThemedButton>(child)) {
            set_widget_style(child, theme.at("btn_bg"), theme.at("btn_fg"));
        } else if (is_a<wxStaticText>(child)) {
            // No background is passed, so the text keeps the one it has.
            set_widget_style(child, std::nullopt, fg);
        } else if (is_a<wxPanel>(child) || is_a<wxStaticBox>(child)) {
            // A static box holds the controls of its group as its children.
            apply_theme(child, theme_name);
        } else if (is_a<wxRadioBox>(child) || is_a<wxChoice>(child) || is_a<wxTextCtrl>(child)) {
            set_widget_style(child, bg, fg);
        }
    }
    // Repaints after the children are done, so the new colours show together.
    window->Refresh();
}

namespace {

// Gives 0 for black and 1 for white: the three weights add up to 1, with green counting most. Each
// component is first converted from its sRGB encoding to linear light.
double relative_luminance(const wxColour& colour) {
    auto linear = [](unsigned char component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.Red()) + 0.7152 * linear(colour.Green()) + 0.0722 * linear(colour.Blue());
}

}  // namespace

double contrast_ratio(const wxColour& first, const wxColour& second) {
    const double a = relative_luminance(first);
    const double b = relative_luminance(second);
    // Putting the lighter colour on top makes the argument order irrelevant. The added 0.05 avoids
    // division by zero for black, and white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

wxColour readable_text_colour(const wxColour& fill) {
    const wxColour light = *wxWHITE;
    const wxColour dark(UI_THEME_COLORS::CHARCOAL);
    // On YELLOW_BG white reaches only about 2.0 and CHARCOAL about 7.9, so the dark text is
    // chosen. A tie goes to white.
    return contrast_ratio(fill, light) >= contrast_ratio(fill, dark) ? light : dark;
}

// An empty optional leaves that colour as it was, and a null window is ignored. The caller sees to
// repainting, as apply_theme does.
void set_widget_style(wxWindow* window, std::optional<wxColour> background, std::optional<wxColour> foreground) {
    if (window == nullptr) return;
    if (background) window->SetBackgroundColour(*background);
    if (foreground) window->SetForegroundColour(*foreground);
}

}  // namespace orvanta
