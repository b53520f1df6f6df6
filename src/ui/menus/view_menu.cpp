/*
 * Publishes the two view commands and manages the mouse-control switches. One map from item
 * identifier to settings flag drives the initial marks, the bindings and the toggle handler, so
 * these agree on which item stands for which flag.
 */
#include "ui/menus/view_menu.h"

#include "events.h"
#include "model/app_config_manager.h"
#include "ui/menu_ids.h"

namespace orvanta {

ViewMenu::ViewMenu(wxFrame& main_window, Languages& languages, AppConfigManager& settings)
    : TranslatedMenu(main_window, languages),
      _settings(settings),
      _MOUSE_ID_TO_CONFIG_KEY{{MenuIDs::mouse_select_reject, "select_reject"},
                              {MenuIDs::mouse_navigation, "navigation"},
                              {MenuIDs::mouse_zoom, "zoom"}} {
    append_item(*this, MenuIDs::loupe, "action_loupe");
    append_item(*this, MenuIDs::compare, "action_compare");
    AppendSeparator();
    _mouse_menu = new wxMenu();
    append_item(*_mouse_menu, MenuIDs::mouse_select_reject, "enable_mouse_select_reject", {}, wxITEM_CHECK);
    append_item(*_mouse_menu, MenuIDs::mouse_navigation, "enable_mouse_navigation", {}, wxITEM_CHECK);
    append_item(*_mouse_menu, MenuIDs::mouse_zoom, "enable_mouse_zoom", {}, wxITEM_CHECK);
    append_submenu(*this, _mouse_menu, "mouse_controls");
    // Each identifier in the map needs its check item in the submenu by now, as Check looks it up
    // there.
    for (const auto& [id, flag] : _MOUSE_ID_TO_CONFIG_KEY) {
        _mouse_menu->Check(id, _settings.mouse_control_enabled(flag));
    }
    bind_events();
}

void ViewMenu::bind_events() {
    bind_command(MenuIDs::loupe, &ViewMenu::on_loupe);
    bind_command(MenuIDs::compare, &ViewMenu::on_compare);
    for (const auto& [id, flag] : _MOUSE_ID_TO_CONFIG_KEY) bind_command(id, &ViewMenu::on_mouse_control_toggle);
}

void ViewMenu::on_loupe(wxCommandEvent&) { AppEvents::view_loupe(); }

void ViewMenu::on_compare(wxCommandEvent&) { AppEvents::view_compare(); }

void ViewMenu::on_mouse_control_toggle(wxCommandEvent& event) {
    // The toolkit has already flipped the mark when the event arrives, so this is the new state.
    const bool enabled = event.IsChecked();
    const auto found = _MOUSE_ID_TO_CONFIG_KEY.find(event.GetId());
    if (found == _MOUSE_ID_TO_CONFIG_KEY.end()) return;
    // The whole object is read, one flag changed and the object written back, which keeps the
    // other flags: {"navigation": true, "zoom": true} with zoom switched off becomes
    // {"navigation": true, "zoom": false}. A value that is not an object is replaced by an empty
    // one first.
    OrderedJson controls = _settings.get("mouse_controls");
    if (!controls.is_object()) controls = OrderedJson::object();
    controls[found->second] = enabled;
    _settings.set("mouse_controls", controls);
    AppEvents::view_mouse_control_toggle({found->second, enabled});
}

}  // namespace orvanta
