#pragma once
// The main window's keyboard hook: turns the action that the shortcut table
// assigns to a key press into a topic or a project command. User-interface
// thread only.

#include <functional>
#include <string>

class wxKeyEvent;
class wxWindow;

namespace orvanta {

class PhotoManager;
class ProjectCommands;
class ShortcutsManager;
class UIState;

class KeyActions {
public:
    KeyActions(const ShortcutsManager& shortcuts, PhotoManager& photo_manager, UIState& ui_state,
               ProjectCommands& project_commands, std::function<void()> request_close);

    // Carries out the key's action and returns true when the key is handled: it
    // then goes no further. Keys typed into a text field and keys without an
    // action are left for the focused control and the menu accelerators.
    bool handle(const wxKeyEvent& event, const wxWindow* focused);

    // Carries out a named action; false when the name is not an action.
    bool run(const std::string& action);

private:
    const ShortcutsManager& _shortcuts;
    PhotoManager& _photo_manager;
    UIState& _ui_state;
    ProjectCommands& _project_commands;
    std::function<void()> _request_close;
};

}  // namespace orvanta
