#pragma once
// How the shortcuts dialog names a section or an action of the shortcut file.
// Pure functions; called on the user-interface thread (they read the current
// language).

#include <string>
#include <string_view>

namespace orvanta {

class Languages;

// `name` made readable: each underscore becomes a blank, each ASCII letter that
// follows a letter becomes lower case and every other ASCII letter upper case
// ("view_shortcuts" -> "View Shortcuts"). Characters outside ASCII count as
// letters and keep their case, so words in other scripts are left as written.
std::string readable_name(std::string_view name);

// The text of `name` in the current language when the translation table holds
// it (unchanged: mnemonic ampersands and symbols stay), else readable_name.
std::string shortcut_display_name(const Languages& languages, const std::string& name);

}  // namespace orvanta
