#pragma once
// The main window's keyboard hook: turns the action that the shortcut table
// assigns to a key press into a topic or a project command. User-interface
// thread only.
//
// Keys are carried out in the order pressed, each on the photo list the user
// will see: while the photo list controller scans or recomputes the shown list,
// the keys' actions wait for the new list (PhotoManager::when_settled) instead of
// acting on the old one; none is dropped. A waiting action that outlives this
// object is not run.

#include <functional>
#include <string>
#include <unordered_map>

#include "utils/ui_thread.h"

class wxKeyEvent;
class wxWindow;

namespace orvanta {

class PhotoManager;
class ProjectCommands;
class ShortcutsManager;
class UIState;

// Whether keys pressed in `window` are typing: a text field or an editable combo box.
bool is_text_entry(const wxWindow* window);

// Actions that a view in front of the others (compare) takes for itself while
// it shows: asked when the key is pressed and again when its turn comes.
struct ViewKeys {
    std::function<bool(const std::string& action)> takes;
    std::function<void(const std::string& action)> take;
};

class KeyActions {
public:
    KeyActions(const ShortcutsManager& shortcuts, PhotoManager& photo_manager, UIState& ui_state,
               ProjectCommands& project_commands, std::function<void()> request_close, ViewKeys view_keys = {});

    // Takes the key when the shortcut table gives it an action and returns true:
    // it then goes no further, and its action runs now or, while the shown list
    // is pending, once the new list is there. Keys typed into a text field and
    // keys without an action are left for the focused control and the menu
    // accelerators, except undo and redo, which a text field swallows.
    bool handle(const wxKeyEvent& event, const wxWindow* focused);

    // Carries out a named action at once, by the view in front when it takes it;
    // false when the name is not an action.
    bool run(const std::string& action);

private:
    bool _view_takes(const std::string& action) const { return _view_keys.takes && _view_keys.takes(action); }

    ViewKeys _view_keys;
    PhotoManager& _photo_manager;
    const ShortcutsManager& _shortcuts;
    std::unordered_map<std::string, std::function<void()>> _actions;
    LifeToken _life;
};

}  // namespace orvanta
