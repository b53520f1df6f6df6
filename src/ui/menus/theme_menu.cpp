#include "ui/menus/theme_menu.h"

#include "events.h"
#include "model/app_config_manager.h"
#include "ui/menu_ids.h"

namespace orvanta {

ThemeMenu::ThemeMenu(wxFrame& main_window, AppConfigManager& settings, Languages& languages)
    : TranslatedMenu(main_window, languages), _settings(settings) {
    append_item(*this, MenuIDs::theme_system, "system_default", {}, wxITEM_RADIO);
    append_item(*this, MenuIDs::theme_dark, "dark", {}, wxITEM_RADIO);
    append_item(*this, MenuIDs::theme_light, "light", {}, wxITEM_RADIO);
    const std::string configured = _settings.configured_theme();
    Check(configured == "dark" ? MenuIDs::theme_dark
          : configured == "light" ? MenuIDs::theme_light
                                  : MenuIDs::theme_system,
          true);
    bind_events();
}

void ThemeMenu::bind_events() {
    bind_command(MenuIDs::theme_system, &ThemeMenu::on_theme_changed_system);
    bind_command(MenuIDs::theme_dark, &ThemeMenu::on_theme_changed_dark);
    bind_command(MenuIDs::theme_light, &ThemeMenu::on_theme_changed_light);
}

void ThemeMenu::on_theme_changed_system(wxCommandEvent&) { choose("system"); }

void ThemeMenu::on_theme_changed_dark(wxCommandEvent&) { choose("dark"); }

void ThemeMenu::on_theme_changed_light(wxCommandEvent&) { choose("light"); }

void ThemeMenu::choose(const std::string& theme) {
    _settings.set_theme(theme);
    AppEvents::theme_changed({theme});
}

}  // namespace orvanta
