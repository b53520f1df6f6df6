/*
 * Reads the shortcut file into plain sections and checks only its shape: damage at the top gives
 * an empty result, damage further down costs just the section or entry concerned. Key texts and
 * action names pass through unchecked, repeats included, so callers must handle unknown or
 * duplicate keys themselves.
 */
#include "controllers/shortcut_file.h"

#include "utils/json_text.h"
#include "utils/logger.h"

namespace orvanta {

std::vector<ShortcutSection> read_shortcut_file(const std::string& path) {
    const JsonReadResult read = read_json_file(path);
    // An absent file is only a warning; one that is there but cannot be read or parsed is an
    // error.
    if (read.status == JsonReadStatus::missing) {
        log().warn("Shortcut file not found at " + path + "; no keyboard shortcuts are assigned");
        return {};
    }
    if (read.status != JsonReadStatus::ok) {
        log().error("Failed to read the shortcut file " + path + ": " + read.error);
        return {};
    }
    if (!read.value.is_object()) {
        log().error("The shortcut file " + path + " does not hold a JSON object; no keyboard shortcuts are assigned");
        return {};
    }
    std::vector<ShortcutSection> sections;
    for (const auto& [name, members] : read.value.items()) {
        if (!members.is_object()) {
            log().warn("Skipping section \"" + name + "\" of the shortcut file " + path + ": it is not an object");
            continue;
        }
        // A section whose entries are all skipped is still returned, with an empty list.
        ShortcutSection section{name, {}};
        for (const auto& [key_text, action] : members.items()) {
            if (!action.is_string()) {
                log().warn("Skipping shortcut \"" + key_text + "\" in section \"" + name + "\" of " + path +
                           ": its action is not a text");
                continue;
            }
            section.shortcuts.push_back({key_text, action.get<std::string>()});
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

}  // namespace orvanta
