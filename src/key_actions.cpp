/*
 * Turns a key press into an action name through the shortcut table and carries the name out in one
 * if chain. Photo and view actions are published as application events, project actions call the
 * project commands directly, and closing goes through the callback given at construction. The
 * result of run travels back through handle, so a name the chain does not know leaves the key to
 * others.
 */
#include "key_actions.h"

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "controllers/photo_manager.h"
#include "controllers/shortcuts_manager.h"
#include "events.h"
#include "model/state/ui_state.h"
#include "project_commands.h"

namespace orvanta {
namespace {

bool is_text_entry(const wxWindow* window) {
    return dynamic_cast<const wxTextCtrl*>(window) != nullptr ||
           dynamic_cast<const wxComboBox*>(window) != nullptr;
}

}  // namespace

KeyActions::KeyActions(const ShortcutsManager& shortcuts, PhotoManager& photo_manager, UIState& ui_state,
                       ProjectCommands& project_commands, std::function<void()> request_close)
    : _shortcuts(shortcuts),
      _photo_manager(photo_manager),
      _ui_state(ui_state),
      _project_commands(project_commands),
      _request_close(std::move(request_close)) {}

bool KeyActions::handle(const wxKeyEvent& event, const wxWindow* focused) {
    // A dynamic_cast of a null pointer gives null, so with no focused window the key still reaches
    // the shortcut table.
    if (is_text_entry(focused)) return false;
    return run(_shortcuts.get_action_for_key(event.GetKeyCode(), event.GetModifiers()));
}

bool KeyActions::run(const std::string& action) {
    const std::string current = _photo_manager.get_current_photo();
    if (action == "action_next_photo") {
        AppEvents::photo_next();
    } else if (action == "action_prev_photo") {
        AppEvents::photo_prev();
    } else if (action == "action_select_photo") {
        // Without a current photo nothing is published, yet the key counts as handled, because the
        // chain still ends in true.
        if (!current.empty()) AppEvents::select_photo({.photo_path = current});
    } else if (action == "action_reject_photo") {
        if (!current.empty()) AppEvents::reject_photo({.photo_path = current});
    } else if (action == "action_toggle_grid") {
        // The event carries the wanted state, not a request to flip: while the grid shows, is_grid
        // is sent as false.
        AppEvents::view_grid_toggle({.is_grid = !_ui_state.is_grid_view()});
    } else if (action == "new_project") {
        _project_commands.on_new_project();
    } else if (action == "open_project") {
        _project_commands.on_open_project(std::nullopt);
    } else if (action == "save") {
        _project_commands.on_save();
    } else if (action == "save_as") {
        _project_commands.on_save_as();
    } else if (action == "exit") {
        _request_close();
    } else if (action == "copy_photos") {
        AppEvents::edit_copy();
    } else if (action == "preview_selected") {
        AppEvents::view_preview_selected();
    } else if (action == "preview_rejected") {
        AppEvents::view_preview_rejected();
    } else {
        return false;
    }
    return true;
}

}  // namespace orvanta
