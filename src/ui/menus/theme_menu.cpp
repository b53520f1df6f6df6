/*
 * Lets the user pick one of three themes from a group of check items. The constructor sets the
 * mark from the settings; later each handler hands its item and theme name to one shared method,
 * which marks, stores and announces the choice.
 */
#include "ui/menus/theme_menu.h"

#include "events.h"
#include "model/app_config_manager.h"
#include "ui/menu_ids.h"

namespace orvanta {

ThemeMenu::ThemeMenu(wxFrame& main_window, AppConfigManager& settings, Languages& languages)
    : TranslatedMenu(main_window, languages), _settings(settings) {
    append_choice_group({{MenuIDs::theme_system, "system_default"},
                         {MenuIDs::theme_dark, "dark"},
                         {MenuIDs::theme_light, "light"}});
    const std::string configured = _settings.configured_theme();
    // The group must be appended first, as check_only walks its identifiers. A configured value
    // such as "blue" matches neither name and marks theme_system.
    check_only(configured == "dark"    ? MenuIDs::theme_dark
               : configured == "light" ? MenuIDs::theme_light
                                       : MenuIDs::theme_system);
    bind_events();
}

void ThemeMenu::bind_events() {
    bind_command(MenuIDs::theme_system, &ThemeMenu::on_theme_changed_system);
    bind_command(MenuIDs::theme_dark, &ThemeMenu::on_theme_changed_dark);
    bind_command(MenuIDs::theme_light, &ThemeMenu::on_theme_changed_light);
}

void ThemeMenu::on_theme_changed_system(wxCommandEvent&) { choose(MenuIDs::theme_system, "system"); }

void ThemeMenu::on_theme_changed_dark(wxCommandEvent&) { choose(MenuIDs::theme_dark, "dark"); }

void ThemeMenu::on_theme_changed_light(wxCommandEvent&) { choose(MenuIDs::theme_light, "light"); }

void ThemeMenu::choose(wxWindowID item, const std::string& theme) {
    // A click on a check item toggles it, so choosing the marked theme again would leave nothing
    // marked without this call.
    check_only(item);
    _settings.set_theme(theme);
    AppEvents::theme_changed({theme});
}

}  // namespace orvanta
