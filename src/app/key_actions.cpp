/*
 * Maps action names to small functions that publish a topic or call a project command, and feeds
 * key presses into that map. A key is turned into a name, checked against the text-field rule,
 * then against the view in front and the map, and finally queued on the photo manager until the
 * shown list is settled. The functions keep references to the objects given to the constructor, so
 * those must outlive this one. Anything that can change while an action waits is read when it
 * runs, not when the key is pressed.
 */
#include "app/key_actions.h"

#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "app/project_commands.h"
#include "controllers/photo_manager.h"
#include "controllers/shortcuts_manager.h"
#include "events.h"
#include "model/state/ui_state.h"

namespace orvanta {

// A null window gives false, because dynamic_cast of a null pointer is null. Callers can therefore
// pass null to mean that no text field is involved.
bool is_text_entry(const wxWindow* window) {
    return dynamic_cast<const wxTextCtrl*>(window) != nullptr ||
           dynamic_cast<const wxComboBox*>(window) != nullptr;
}

KeyActions::KeyActions(const ShortcutsManager& shortcuts, PhotoManager& photo_manager, UIState& ui_state,
                       ProjectCommands& project_commands, std::function<void()> request_close,
                       ViewKeys view_keys)
    : _view_keys(std::move(view_keys)), _photo_manager(photo_manager), _shortcuts(shortcuts) {
    // The current photo is read when the action runs, which may be after the
    // shown list has changed.
    auto decide = [&photo_manager](void (*publish)(const PhotoPathPayload&)) {
        // The publisher is copied into the returned function, while the photo manager is kept by
        // reference. With no current photo nothing is published.
        return [&photo_manager, publish] {
            const std::string current = photo_manager.get_current_photo();
            if (!current.empty()) publish({.photo_path = current});
        };
    };
    // The names must match those the shortcut table returns; a name missing here is ignored unless
    // the view in front takes it. The grid entry asks for the opposite of the state at the time it
    // runs, so two quick presses cancel out once the first has taken effect.
    _actions = {
        {"action_next_photo", [] { AppEvents::photo_next(); }},
        {"action_prev_photo", [] { AppEvents::photo_prev(); }},
        {"action_select_photo", decide(&AppEvents::select_photo)},
        {"action_reject_photo", decide(&AppEvents::reject_photo)},
        {"action_toggle_grid",
         [&ui_state] { AppEvents::view_grid_toggle({.is_grid = !ui_state.is_grid_view()}); }},
        {"new_project", [&project_commands] { project_commands.on_new_project(); }},
        {"open_project", [&project_commands] { project_commands.on_open_project(std::nullopt); }},
        {"save", [&project_commands] { project_commands.on_save(); }},
        {"save_as", [&project_commands] { project_commands.on_save_as(); }},
        {"exit", std::move(request_close)},
        {"copy_photos", [] { AppEvents::edit_copy(); }},
        {"preview_selected", [] { AppEvents::view_preview_selected(); }},
        {"preview_rejected", [] { AppEvents::view_preview_rejected(); }},
        {"action_undo", [] { AppEvents::edit_undo(); }},
        {"action_redo", [] { AppEvents::edit_redo(); }},
        {"action_loupe", [] { AppEvents::view_loupe(); }},
        {"action_compare", [] { AppEvents::view_compare(); }},
        {"action_face_overlay", [] { AppEvents::view_face_overlay(); }},
        {"action_loupe_in", [] { AppEvents::view_loupe_scale({.steps = 1}); }},
        {"action_loupe_out", [] { AppEvents::view_loupe_scale({.steps = -1}); }},
        {"action_pan_left", [] { AppEvents::view_loupe_pan({.tenths_x = -1, .tenths_y = 0}); }},
        {"action_pan_right", [] { AppEvents::view_loupe_pan({.tenths_x = 1, .tenths_y = 0}); }},
        {"action_pan_up", [] { AppEvents::view_loupe_pan({.tenths_x = 0, .tenths_y = -1}); }},
        {"action_pan_down", [] { AppEvents::view_loupe_pan({.tenths_x = 0, .tenths_y = 1}); }},
    };
}

bool KeyActions::handle(const wxKeyEvent& event, const wxWindow* focused) {
    const std::string action = _shortcuts.get_action_for_key(event.GetKeyCode(), event.GetModifiers());
    // Undo typed into a text field would take back a decision behind the
    // user's back (the menu's accelerator answers there too): it does nothing.
    if (is_text_entry(focused)) return action == "action_undo" || action == "action_redo";
    // Returning false here leaves the key to the focused control and the menus, so the name is
    // checked before anything is queued.
    if (!_actions.contains(action) && !_view_takes(action)) return false;
    // The name is copied because the local string is gone by the time a waiting action runs. The
    // token is watched rather than owned, so it expires with this object and is tested before
    // run() touches any member.
    _photo_manager.when_settled([this, action, alive = _life.watch()] {
        if (!alive.expired()) run(action);
    });
    return true;
}

bool KeyActions::run(const std::string& action) {
    // The view is asked again because it may have opened or closed while the action waited. Its
    // claim comes before the map, so a name known to both goes to the view.
    if (_view_takes(action)) {
        _view_keys.take(action);
        return true;
    }
    const auto found = _actions.find(action);
    if (found == _actions.end()) return false;
    found->second();
    return true;
}

}  // namespace orvanta
