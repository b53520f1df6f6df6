#pragma once
// The keyboard-shortcut table: which action name a key press stands for.
//
// Built once, at construction, from the shortcut file; a change to the file
// takes effect at the next start. Only the sixteen key texts of KEY_MAP are
// understood; other entries of the file (mouse gestures, say) are there for the
// shortcuts dialog and are ignored here. Used on the user-interface thread, by
// the main window's key hook.

#include <map>
#include <optional>
#include <string>

namespace orvanta {

// A key as wxWidgets reports a key press: the key code (letters by the code of
// the upper-case letter) and the wxMOD_* flags held with it.
struct KeyChord {
    int key_code = 0;
    int modifiers = 0;
    auto operator<=>(const KeyChord&) const = default;
};

class ShortcutsManager {
public:
    // The key texts that the table understands.
    static const std::map<std::string, KeyChord, std::less<>> KEY_MAP;

    // Reads `shortcuts_path`, by default the shipped resources/shortcuts.json.
    // A file that cannot be used assigns nothing (and is logged).
    explicit ShortcutsManager(std::optional<std::string> shortcuts_path = std::nullopt);

    // The action assigned to the key pressed with exactly these modifier flags,
    // or an empty text. A plain-letter shortcut answers only to the bare key.
    std::string get_action_for_key(int key_code, int modifiers = 0) const;

private:
    std::map<KeyChord, std::string> _action_map;
};

}  // namespace orvanta
