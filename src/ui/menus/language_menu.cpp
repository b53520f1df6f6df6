/*
 * Lets the user pick one of two languages from a group of check items. Both handlers pass through
 * one method that marks the item, sets the language and announces it.
 */
#include "ui/menus/language_menu.h"

#include "config/languages.h"
#include "events.h"
#include "ui/menu_ids.h"

namespace orvanta {

LanguageMenu::LanguageMenu(wxFrame& main_window, Languages& languages) : TranslatedMenu(main_window, languages) {
    append_choice_group({{MenuIDs::lang_en, "english"}, {MenuIDs::lang_ka, "kannada"}});
    check_only(_languages.current() == "ka" ? MenuIDs::lang_ka : MenuIDs::lang_en);
    bind_events();
}

void LanguageMenu::bind_events() {
    bind_command(MenuIDs::lang_en, &LanguageMenu::on_language_update_en);
    bind_command(MenuIDs::lang_ka, &LanguageMenu::on_language_update_ka);
}

void LanguageMenu::on_language_update_en(wxCommandEvent&) { choose(MenuIDs::lang_en, "en"); }

void LanguageMenu::on_language_update_ka(wxCommandEvent&) { choose(MenuIDs::lang_ka, "ka"); }

// The language is set before the event goes out, because subscribers such as the menu bar read
// their texts during it and would otherwise get the old ones.
void LanguageMenu::choose(wxWindowID item, const std::string& code) {
    check_only(item);
    _languages.set_language(code);
    AppEvents::language_changed({code});
}

}  // namespace orvanta
