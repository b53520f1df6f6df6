#pragma once
// The View menu: the loupe and compare (each opens or closes its view), a
// separator, then the Mouse Controls submenu with one check
// item per mouse-control switch of the single-photo view. A toggle is stored in
// the settings first and then announced ("mouse_controls.changed"), so that the
// photo view finds it stored. User-interface thread only.

#include <map>
#include <string>

#include "ui/menus/translated_menu.h"

namespace orvanta {

class AppConfigManager;

class ViewMenu : public TranslatedMenu {
public:
    ViewMenu(wxFrame& main_window, Languages& languages, AppConfigManager& settings);

    wxMenu* mouse_menu() const { return _mouse_menu; }

    void on_loupe(wxCommandEvent& event);
    void on_compare(wxCommandEvent& event);
    // For all three check items.
    void on_mouse_control_toggle(wxCommandEvent& event);

private:
    void bind_events();

    AppConfigManager& _settings;
    wxMenu* _mouse_menu = nullptr;
    // Check item identifier -> flag of the setting "mouse_controls".
    const std::map<wxWindowID, std::string> _MOUSE_ID_TO_CONFIG_KEY;
};

}  // namespace orvanta
