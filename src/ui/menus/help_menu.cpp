/*
 * Offers the Help menu's two commands and binds them on the main window. The shortcuts are shown
 * by a dialog opened here, while About is only published as an event.
 */
#include "ui/menus/help_menu.h"

#include "events.h"
#include "ui/menu_ids.h"
#include "ui/shortcuts_dialog.h"
#include "utils/paths.h"

namespace orvanta {

HelpMenu::HelpMenu(wxFrame& main_window, Languages& languages) : TranslatedMenu(main_window, languages) {
    append_item(*this, MenuIDs::shortcuts, "show_shortcuts", "F1");
    AppendSeparator();
    append_item(*this, MenuIDs::about, "about");
    bind_events();
}

void HelpMenu::bind_events() {
    bind_command(MenuIDs::shortcuts, &HelpMenu::on_show_shortcuts);
    bind_command(MenuIDs::about, &HelpMenu::on_show_about);
}

void HelpMenu::on_show_shortcuts(wxCommandEvent&) {
    // The dialog is a local object, so it is destroyed on return and each opening starts anew.
    ShortcutsDialog dialog(&_main_window, resource_path("resources/shortcuts.json"), _languages);
    dialog.ShowModal();
}

void HelpMenu::on_show_about(wxCommandEvent&) { AppEvents::help_show_about(); }

}  // namespace orvanta
