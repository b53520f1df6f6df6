/*
 * Turns the rows of the translation table into one lookup map per language, built at first use and
 * then kept. The free get_text picks the map, finds the key and fills the slots; Languages
 * supplies the current code, read from the settings and written back on a change. An unknown code
 * is kept as it is and shows English texts.
 */
#include "config/languages.h"

#include <nlohmann/json.hpp>
#include <unordered_map>

#include "config/translations_table.h"
#include "model/app_config_manager.h"

namespace orvanta {
namespace {

using Table = std::unordered_map<std::string, std::string>;

const std::unordered_map<LanguageCode, Table>& tables() {
    static const auto built = [] {
        std::unordered_map<LanguageCode, Table> result;
        for (const TranslationRow& row : translation_rows()) {
            // When a key appears twice, emplace keeps the first row's text.
            result["en"].emplace(row.key, row.en);
            result["ka"].emplace(row.key, row.ka);
        }
        return result;
    }();
    return built;
}

}  // namespace

const std::vector<LanguageCode>& language_codes() {
    static const std::vector<LanguageCode> codes = {"en", "ka"};
    return codes;
}

const std::vector<std::string>& translation_keys() {
    static const auto keys = [] {
        std::vector<std::string> result;
        for (const TranslationRow& row : translation_rows()) result.push_back(row.key);
        return result;
    }();
    return keys;
}

bool has_language(const LanguageCode& code) { return tables().count(code) > 0; }

namespace {

// A value filled in is often a file name, which is bytes, not text; the toolkit
// shows nothing at all of a text that is not valid UTF-8. So each byte that does
// not decode becomes U+FFFD (the JSON writer's replacement does exactly that).
std::string valid_utf8(const std::string& value) {
    // dump() replaces the bad bytes while quoting and escaping; parsing takes the quotes and
    // escapes off again, so valid text comes back unchanged.
    const std::string quoted = nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

}  // namespace

std::string get_text(const LanguageCode& lang, const std::string& key, const std::vector<std::string>& raw_values) {
    auto table = tables().find(lang);
    if (table == tables().end()) table = tables().find("en");
    auto found = table->second.find(key);
    std::string text = found == table->second.end() ? key : found->second;
    std::string::size_type from = 0;
    for (const std::string& raw : raw_values) {
        const std::string value = valid_utf8(raw);
        const auto slot = text.find("{}", from);
        // Surplus values are dropped; surplus slots stay as "{}".
        if (slot == std::string::npos) break;
        text.replace(slot, 2, value);
        // Continues after the inserted value, so braces in a file name are not filled: "{} and {}"
        // with "a{}" and "b" sets from to 3 and gives "a{} and b".
        from = slot + value.size();
    }
    return text;
}

Languages::Languages(AppConfigManager& app_config, LanguageCode default_language)
    : _app_config(app_config), _current(std::move(default_language)) {
    const auto stored = _app_config.get("language");
    // A setting that is not a string leaves the default in place.
    if (stored.is_string()) _current = stored.get<std::string>();
}

void Languages::set_language(const LanguageCode& code) {
    if (code == _current) return;
    _current = code;
    _app_config.set("language", code);
}

}  // namespace orvanta
