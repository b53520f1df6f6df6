#pragma once
// Texts in the current language, looked up by translation key in the built-in
// table (English "en" and Kannada "ka"). Used on the user-interface thread.

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace orvanta {

class AppConfigManager;

using LanguageCode = std::string;

// The language codes of the table, in order.
const std::vector<LanguageCode>& language_codes();
// The translation keys, in the table's order.
const std::vector<std::string>& translation_keys();
// Whether the table holds this language.
bool has_language(const LanguageCode& code);

// The text of `key` in `lang` with each "{}" filled, left to right, by the
// given values. An unknown language falls back to English; an unknown key comes
// back as itself. Without values the text is returned unchanged. A value that is
// not valid UTF-8 (a file name's bytes) is filled in with U+FFFD for each byte
// that does not decode, so the text always shows.
std::string get_text(const LanguageCode& lang, const std::string& key, const std::vector<std::string>& values = {});

namespace detail {
template <typename T>
std::string text_of(const T& value) {
    if constexpr (std::is_convertible_v<T, std::string>) {
        return std::string(value);
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}
}  // namespace detail

class Languages {
public:
    // The current language is the setting "language", or `default_language`
    // when the setting is absent. Keeps a reference to the settings.
    explicit Languages(AppConfigManager& app_config, LanguageCode default_language = "en");

    const LanguageCode& current() const { return _current; }

    template <typename... Values>
    std::string get_text(const std::string& key, const Values&... values) const {
        return orvanta::get_text(_current, key, {detail::text_of(values)...});
    }

    // Makes `code` current and stores it in the settings (in memory); no topic
    // is published — the caller announces the change.
    void set_language(const LanguageCode& code);

private:
    AppConfigManager& _app_config;
    LanguageCode _current;
};

}  // namespace orvanta
