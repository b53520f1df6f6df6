#pragma once
// The Help menu: View Shortcuts (F1), which opens the shortcuts dialog itself,
// and About, which asks the main window for its About box ("help.show_about").
// User-interface thread only.

#include "ui/menus/translated_menu.h"

namespace orvanta {

class HelpMenu : public TranslatedMenu {
public:
    HelpMenu(wxFrame& main_window, Languages& languages);

    // Shows the shortcuts dialog modally over the main window, reading the
    // shortcut file afresh; returns when the dialog is closed.
    void on_show_shortcuts(wxCommandEvent& event);
    void on_show_about(wxCommandEvent& event);

private:
    void bind_events();
};

}  // namespace orvanta
