#pragma once
// The keyboard-shortcut file (resources/shortcuts.json) as its two readers see
// it: named sections in file order, each a list of (key text, action name) in
// file order. Both the shortcut table and the shortcuts dialog read it through
// read_shortcut_file, each on its own, so they never disagree about what a
// damaged file holds. Called on the user-interface thread.

#include <string>
#include <vector>

namespace orvanta {

struct ShortcutEntry {
    std::string key_text;  // as written in the file, e.g. "Ctrl+S" or "Left Click"
    std::string action;    // e.g. "save"
};

struct ShortcutSection {
    std::string name;  // e.g. "navigation"
    std::vector<ShortcutEntry> shortcuts;
};

// Never fails. A missing, unreadable or malformed file, or a top-level value
// that is not an object, gives no sections; a section that is not an object and
// a shortcut whose action is not a text are skipped. Each of these is logged.
std::vector<ShortcutSection> read_shortcut_file(const std::string& path);

}  // namespace orvanta
