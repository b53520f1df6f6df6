#include "ui/menus/language_menu.h"

#include "config/languages.h"
#include "events.h"
#include "ui/menu_ids.h"

namespace orvanta {

LanguageMenu::LanguageMenu(wxFrame& main_window, Languages& languages) : TranslatedMenu(main_window, languages) {
    append_item(*this, MenuIDs::lang_en, "english", {}, wxITEM_RADIO);
    append_item(*this, MenuIDs::lang_ka, "kannada", {}, wxITEM_RADIO);
    Check(_languages.current() == "ka" ? MenuIDs::lang_ka : MenuIDs::lang_en, true);
    bind_events();
}

void LanguageMenu::bind_events() {
    bind_command(MenuIDs::lang_en, &LanguageMenu::on_language_update_en);
    bind_command(MenuIDs::lang_ka, &LanguageMenu::on_language_update_ka);
}

void LanguageMenu::on_language_update_en(wxCommandEvent&) { choose("en"); }

void LanguageMenu::on_language_update_ka(wxCommandEvent&) { choose("ka"); }

void LanguageMenu::choose(const std::string& code) {
    _languages.set_language(code);
    AppEvents::language_changed({code});
}

}  // namespace orvanta
