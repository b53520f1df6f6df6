#pragma once
// The list of keyboard shortcuts (Help, View Shortcuts): every section and
// shortcut of the shortcut file in a read-only grid, with section and action
// names in the current language and key texts as written.
//
// The file is read when the dialog is built, so each opening shows what is on
// disk at that moment. Shown modally by the Help menu, which destroys it after.
// User-interface thread only.

#include <string>

#include <wx/dialog.h>

class wxGrid;

namespace orvanta {

class Languages;

class ShortcutsDialog : public wxDialog {
public:
    static constexpr int MIN_WIDTH = 450;
    static constexpr int MIN_HEIGHT = 500;

    ShortcutsDialog(wxWindow* parent, const std::string& shortcuts_path, const Languages& languages);

    // Columns: section, shortcut (key text), action.
    wxGrid* grid() const { return _grid; }

private:
    void fill_grid(const std::string& shortcuts_path);
    void size_to_contents();
    void stretch_action_column();

    const Languages& _languages;
    wxGrid* _grid = nullptr;
    int _action_width = 0;  // what the action column's contents need
};

}  // namespace orvanta
