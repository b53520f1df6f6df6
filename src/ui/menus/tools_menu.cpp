/*
 * Publishes the Tools menu's commands as events. The work itself is left to the subscribers; only
 * the analysis command carries data, a list of photos obtained from the function given to the
 * constructor.
 */
#include "ui/menus/tools_menu.h"

#include "ui/menu_ids.h"

namespace orvanta {

// The function is stored and not called here, so building the menu needs no photos to be loaded.
ToolsMenu::ToolsMenu(wxFrame& main_window, Languages& languages, std::function<PhotoList()> viewable_photos)
    : TranslatedMenu(main_window, languages), _viewable_photos(std::move(viewable_photos)) {
    append_item(*this, MenuIDs::analyze_photos, "analyze_photos");
    append_item(*this, MenuIDs::reset_analysis, "reset_analysis");
    AppendSeparator();
    append_item(*this, MenuIDs::analysis_settings, "analysis_settings");
    AppendSeparator();
    append_item(*this, MenuIDs::write_sidecars, "write_sidecars");
    bind_events();
}

void ToolsMenu::bind_events() {
    bind_command(MenuIDs::analyze_photos, &ToolsMenu::on_analyze_photos);
    bind_command(MenuIDs::reset_analysis, &ToolsMenu::on_reset_analysis);
    bind_command(MenuIDs::analysis_settings, &ToolsMenu::on_analysis_settings);
    bind_command(MenuIDs::write_sidecars, &ToolsMenu::on_write_sidecars);
}

void ToolsMenu::on_analyze_photos(wxCommandEvent&) {
    // The list is requested at each click, so it reflects what is viewable at that moment. An
    // empty function gives an empty list, and the event is published all the same.
    AppEvents::tools_analyze({_viewable_photos ? _viewable_photos() : PhotoList{}});
}

void ToolsMenu::on_reset_analysis(wxCommandEvent&) { AppEvents::tools_reset_analysis(); }

void ToolsMenu::on_analysis_settings(wxCommandEvent&) { AppEvents::tools_analysis_settings(); }

void ToolsMenu::on_write_sidecars(wxCommandEvent&) { AppEvents::tools_write_sidecars(); }

}  // namespace orvanta
