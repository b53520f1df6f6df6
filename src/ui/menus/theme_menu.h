#pragma once
// The Theme menu: System Default, Dark and Light as one radio group. A choice is
// stored in the settings as chosen ("system" stays "system"), then announced
// ("theme.changed"); receivers resolve it. User-interface thread only.

#include <string>

#include "ui/menus/translated_menu.h"

namespace orvanta {

class AppConfigManager;

class ThemeMenu : public TranslatedMenu {
public:
    // The radio mark follows the configured theme: "dark", "light", and
    // System Default for anything else.
    ThemeMenu(wxFrame& main_window, AppConfigManager& settings, Languages& languages);

    void on_theme_changed_system(wxCommandEvent& event);
    void on_theme_changed_dark(wxCommandEvent& event);
    void on_theme_changed_light(wxCommandEvent& event);

private:
    void bind_events();
    void choose(const std::string& theme);

    AppConfigManager& _settings;
};

}  // namespace orvanta
