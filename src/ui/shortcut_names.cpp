/*
 * Turns an identifier into display text: a name among the translation keys is looked up in the
 * current language, and any other is re-cased in one pass over its bytes.
 */
#include "ui/shortcut_names.h"

#include <algorithm>
#include <cctype>

#include "config/languages.h"

namespace orvanta {
namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Plain char may be signed, so without the cast a UTF-8 byte could compare as negative.
bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

}  // namespace

std::string readable_name(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    bool after_letter = false;
    for (char c : name) {
        if (c == '_') c = ' ';
        if (is_ascii_letter(c)) {
            c = after_letter ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        // A blank or digit resets this, so "zoom_2x" gives "Zoom 2X".
        after_letter = is_ascii_letter(c) || is_non_ascii(c);
        result.push_back(c);
    }
    return result;
}

std::string shortcut_display_name(const Languages& languages, const std::string& name) {
    const auto& keys = translation_keys();
    if (std::find(keys.begin(), keys.end(), name) != keys.end()) return languages.get_text(name);
    return readable_name(name);
}

}  // namespace orvanta
