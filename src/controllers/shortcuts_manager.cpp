/*
 * Builds a table from key chord to action name by translating the file's key texts through a fixed
 * map, then answers key presses from it. A press is first brought to the form the map uses, so
 * that different keys for plus or minus find the same entry. The table is filled in the
 * constructor and only read afterwards.
 */
#include "controllers/shortcuts_manager.h"

#include <wx/defs.h>

#include "controllers/shortcut_file.h"
#include "utils/logger.h"
#include "utils/paths.h"

namespace orvanta {

// Modifiers are part of the key, so "S", "Ctrl+S" and "Ctrl+Shift+S" are three separate entries. A
// text missing here cannot be assigned from the file.
const std::map<std::string, KeyChord, std::less<>> ShortcutsManager::KEY_MAP = {
    {"Right Arrow", {WXK_RIGHT, wxMOD_NONE}},
    {"Left Arrow", {WXK_LEFT, wxMOD_NONE}},
    {"S", {'S', wxMOD_NONE}},
    {"D", {'D', wxMOD_NONE}},
    {"G", {'G', wxMOD_NONE}},
    {"Ctrl+N", {'N', wxMOD_CONTROL}},
    {"Ctrl+O", {'O', wxMOD_CONTROL}},
    {"Ctrl+S", {'S', wxMOD_CONTROL}},
    {"Ctrl+Shift+S", {'S', wxMOD_CONTROL | wxMOD_SHIFT}},
    {"Ctrl+C", {'C', wxMOD_CONTROL}},
    {"Ctrl+P", {'P', wxMOD_CONTROL}},
    {"Ctrl+R", {'R', wxMOD_CONTROL}},
    {"Esc", {WXK_ESCAPE, wxMOD_NONE}},
    {"Ctrl+Z", {'Z', wxMOD_CONTROL}},
    {"Ctrl+Shift+Z", {'Z', wxMOD_CONTROL | wxMOD_SHIFT}},
    {"Ctrl+Y", {'Y', wxMOD_CONTROL}},
    {"Z", {'Z', wxMOD_NONE}},
    {"I", {'I', wxMOD_NONE}},
    {"+", {'+', wxMOD_NONE}},
    {"-", {'-', wxMOD_NONE}},
    {"Shift+Left Arrow", {WXK_LEFT, wxMOD_SHIFT}},
    {"Shift+Right Arrow", {WXK_RIGHT, wxMOD_SHIFT}},
    {"Shift+Up Arrow", {WXK_UP, wxMOD_SHIFT}},
    {"Shift+Down Arrow", {WXK_DOWN, wxMOD_SHIFT}},
    {"C", {'C', wxMOD_NONE}},
    {"Tab", {WXK_TAB, wxMOD_NONE}},
};

namespace {

// "+" and "-" are the same keys with or without Shift, on the main keyboard or
// the keypad; "+" shares its key with "=" on many layouts, so "=" counts as "+".
KeyChord as_named(int key_code, int modifiers) {
    // Masking out Shift leaves 0 for a bare or shifted "=", so both become "+". Ctrl with "="
    // leaves the Ctrl flag and stays "=".
    if (key_code == WXK_NUMPAD_ADD || (key_code == '=' && (modifiers & ~wxMOD_SHIFT) == 0)) return {'+', wxMOD_NONE};
    if (key_code == '+') return {'+', modifiers & ~wxMOD_SHIFT};
    if (key_code == WXK_NUMPAD_SUBTRACT) return {'-', modifiers};
    return {key_code, modifiers};
}

}  // namespace

ShortcutsManager::ShortcutsManager(std::optional<std::string> shortcuts_path) {
    const std::string path = shortcuts_path.value_or(resource_path("resources/shortcuts.json"));
    for (const ShortcutSection& section : read_shortcut_file(path)) {
        for (const ShortcutEntry& shortcut : section.shortcuts) {
            const auto known = KEY_MAP.find(shortcut.key_text);
            // Skipped without a log line, since the file may hold entries meant only for the
            // dialog.
            if (known == KEY_MAP.end()) continue;
            // try_emplace leaves an existing entry alone, so slot still holds the earlier action
            // for the warning below before it is overwritten.
            auto [slot, added] = _action_map.try_emplace(known->second, shortcut.action);
            if (added) continue;
            // The later entry wins, as a reader of the file would expect.
            log().warn("Shortcut \"" + shortcut.key_text + "\" is assigned more than once in " + path + "; \"" +
                       shortcut.action + "\" (section \"" + section.name + "\") replaces \"" + slot->second + "\"");
            slot->second = shortcut.action;
        }
    }
}

std::string ShortcutsManager::get_action_for_key(int key_code, int modifiers) const {
    // Only the press needs converting; the chords of KEY_MAP are already in this form. Shift+S
    // matches nothing, as no entry pairs S with Shift alone.
    const auto found = _action_map.find(as_named(key_code, modifiers));
    return found == _action_map.end() ? std::string() : found->second;
}

}  // namespace orvanta
