#pragma once
// The Theme menu: System Default, Dark and Light, of which one is marked. A
// choice is stored in the settings as chosen ("system" stays "system"), then
// announced ("theme.changed"), also when it was marked already; receivers
// resolve it. User-interface thread only.

#include <string>

#include "ui/menus/translated_menu.h"

namespace orvanta {

class AppConfigManager;

class ThemeMenu : public TranslatedMenu {
public:
    // The mark follows the configured theme: "dark", "light", and
    // System Default for anything else.
    ThemeMenu(wxFrame& main_window, AppConfigManager& settings, Languages& languages);

    void on_theme_changed_system(wxCommandEvent& event);
    void on_theme_changed_dark(wxCommandEvent& event);
    void on_theme_changed_light(wxCommandEvent& event);

private:
    void bind_events();
    void choose(wxWindowID item, const std::string& theme);

    AppConfigManager& _settings;
};

}  // namespace orvanta
