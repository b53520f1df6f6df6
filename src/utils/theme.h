#pragma once
// Colour themes: the dark and light records, the fixed named colours, how a
// theme name resolves (through the desktop's appearance for "system") and the
// walk that colours a window and what it holds. User-interface thread only.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <wx/colour.h>

class wxWindow;

namespace orvanta {

enum class ThemeNames { DARK, LIGHT };

std::string_view to_string(ThemeNames name);

// A theme settings record: colour key ("bg", "fg", "btn_bg", ...) to colour.
using ThemeSettings = std::map<std::string, wxColour, std::less<>>;

extern const ThemeSettings DARK_THEME;
extern const ThemeSettings LIGHT_THEME;

// Fixed colours that do not change with the theme.
namespace UI_THEME_COLORS {
inline constexpr const char* GREEN_BG = "#4db34d";
inline constexpr const char* RED_BG = "#cc3333";
inline constexpr const char* SKY_BLUE_BG = "#46b9b9";
inline constexpr const char* DARK_BLUE_BG = "#3359cc";
inline constexpr const char* YELLOW_BG = "#dfaf20";
inline constexpr const char* DARK_NAVY = "#1A237E";
inline constexpr const char* DEEP_PURPLE = "#4A148C";
inline constexpr const char* CHARCOAL = "#212121";
}  // namespace UI_THEME_COLORS

// DARK when the desktop uses a dark appearance, else LIGHT. Asked anew each time.
ThemeNames get_system_theme_name();
// "dark" -> DARK, "light" -> LIGHT, "system" -> the desktop's, anything else ->
// LIGHT; letter case is ignored.
ThemeNames get_actual_theme_name(std::string_view name);
const ThemeSettings& get_theme_settings(std::string_view name);

// Marks owner-drawn buttons, which the theme walk colours like native buttons.
class ThemedButton {
public:
    virtual ~ThemedButton() = default;
};

// Colours `window` with the theme's "bg"/"fg" and walks its direct children:
// buttons get "btn_bg"/"btn_fg", static texts "fg", radio boxes, choices and
// text fields "fg"/"bg", panels and static boxes (which hold their group's
// controls) get the whole walk; every other kind of window is left alone,
// children included.
void apply_theme(wxWindow* window, std::string_view theme_name);

// The contrast ratio of two colours as the accessibility guidelines define it:
// from 1 (the same) to 21 (black on white). Text wants 4.5 or more.
double contrast_ratio(const wxColour& first, const wxColour& second);
// The text colour for a fixed fill: white, or CHARCOAL where the fill is so
// light that the dark text reads better.
wxColour readable_text_colour(const wxColour& fill);

void set_widget_style(wxWindow* window, std::optional<wxColour> background, std::optional<wxColour> foreground);

}  // namespace orvanta
