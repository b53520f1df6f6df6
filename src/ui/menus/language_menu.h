#pragma once
// The Language menu: English and Kannada, of which one is marked, each named in
// its own language. A choice is made current (which stores it in the settings) and
// then announced ("language.changed"), also when it was current already, so that
// every text is re-read. User-interface thread only.

#include <string>

#include "ui/menus/translated_menu.h"

namespace orvanta {

class LanguageMenu : public TranslatedMenu {
public:
    // Kannada is marked when the current language is "ka", English otherwise
    // (also for a code the table lacks). `languages` stores the choice in the
    // settings, so the menu needs no settings of its own.
    LanguageMenu(wxFrame& main_window, Languages& languages);

    void on_language_update_en(wxCommandEvent& event);
    void on_language_update_ka(wxCommandEvent& event);

private:
    void bind_events();
    void choose(wxWindowID item, const std::string& code);
};

}  // namespace orvanta
