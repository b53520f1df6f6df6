// Fuzzes the shortcut-file reader and the key table built from it: the file
// sits beside the program where a user may edit it by hand.
#include <string>

#include "controllers/shortcut_file.h"
#include "controllers/shortcuts_manager.h"
#include "fuzz_support.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("shortcuts.json", data, size);
    // The dialog lists what the reader gives; every entry came from a text of the file.
    for (const auto& section : read_shortcut_file(path)) {
        for (const auto& entry : section.shortcuts) {
            if (entry.action.size() > size || entry.key_text.size() > size)
                fuzz::fail("an entry longer than the file");
        }
    }
    const ShortcutsManager table(path);
    for (const auto& [text, chord] : ShortcutsManager::KEY_MAP)
        table.get_action_for_key(chord.key_code, chord.modifiers);
    return 0;
}
