/*
 * Keeps the user's settings as one JSON object in memory, filled with defaults first and then
 * overlaid with what the settings file holds. Loading merges the values whose kind fits their key
 * and drops analysis limits saved for another scale; when the file cannot be parsed, the members
 * salvaged from its text go through the same merge. The getters that return a plain type read that
 * object through get and check the kind again, because set stores whatever it is given. Setters
 * change memory only, so a change reaches the disk when save_config runs.
 */
#include "model/app_config_manager.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "utils/damaged_file.h"
#include "utils/json_salvage.h"
#include "utils/logger.h"
#include "utils/theme.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

std::string home_directory() {
    // An empty HOME counts as unset, so the password database is asked next. Its entry lies in
    // storage that a later call may overwrite; returning a std::string copies the path out at
    // once. With neither, "." makes the settings path relative to the working directory.
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : ".";
}

// An empty object passes as well, since all_of holds when there are no elements;
// mouse_control_enabled then finds no switch and reports each one as on.
bool is_bool_object(const OrderedJson& value) {
    return value.is_object() &&
           std::all_of(value.begin(), value.end(), [](const OrderedJson& v) { return v.is_boolean(); });
}

// Whether a value read from the file has the kind its known key needs. A value
// of the wrong kind is treated as absent, so its default stays.
bool has_expected_kind(const std::string& key, const OrderedJson& value) {
    // Null has to pass: it is the default, and remove_recent_project stores it to clear the path.
    if (key == "last_project_path") return value.is_string() || value.is_null();
    if (key == "recent_projects") return is_string_array(value);
    if (key == "theme" || key == "language") return value.is_string();
    if (key == "mouse_controls") return is_bool_object(value);
    if (key == "pair_raw_with_jpeg" || key == "read_sidecar_rejections") return value.is_boolean();
    // Keys without a rule above, such as window_geometry or ones this class does not know, are
    // taken as they are, so they survive a load and the save after it.
    return true;
}

// An analysis limit and the scale it is on, saved beside it. A file without
// the scale holds a limit of the former measure: the whole frame's Laplacian
// variance (default 100) for blur, the plain face mesh's eye ratios (default
// 0.2; its closed eyes read 0.15 to 0.21) for the eyes.
struct ScaledLimit {
    const char* key;
    const char* scale_key;
    int scale;
    double former_default;
    double AnalysisLimits::*field;  // its value in the limits
    const char* measure;            // in the log line
};
// For example, a file with blur_threshold 140 and blur_threshold_scale 2 keeps its 140 through the
// load, while 140 without the scale is dropped. Raising a scale number here makes the load drop
// limits saved under the earlier number.
constexpr ScaledLimit SCALED_LIMITS[] = {
    {"blur_threshold", "blur_threshold_scale", 2, 100.0, &AnalysisLimits::blur, "sharpness measure"},
    {"eye_threshold", "eye_threshold_scale", 2, 0.2, &AnalysisLimits::eye, "face mesh"},
};

}  // namespace

AppConfigManager::AppConfigManager(std::string config_path)
    : _config_path(std::move(config_path)), _config(get_default_data()) {
    // The result is not passed on: a failed load still leaves the defaults in place, and damaged()
    // tells that it happened.
    load_config();
}

std::string AppConfigManager::default_config_path() {
    return (fs::path(home_directory()) / "AppData" / "Roaming" / "Orvanta" / "config.json").string();
}

OrderedJson AppConfigManager::get_default_data() {
    // The analysis limits and the two photo switches have no entry here. Their getters supply the
    // default when the key is absent, so they enter a saved file only after a load or a set has
    // put them in.
    OrderedJson data = OrderedJson::object();
    data["last_project_path"] = nullptr;
    data["recent_projects"] = OrderedJson::array();
    data["window_geometry"] = nullptr;
    data["theme"] = "system";
    data["language"] = "en";
    data["mouse_controls"] = {{"select_reject", true}, {"navigation", true}, {"zoom", true}};
    return data;
}

bool AppConfigManager::load_config() {
    // Both members are reset first, so that loading again does not keep values or a damage report
    // from the load before.
    _config = get_default_data();
    _damaged.reset();
    const JsonReadResult read = read_json_file(_config_path);
    if (read.status == JsonReadStatus::missing) {
        log().info("App config file not found at " + _config_path + ". Using default config.");
        return true;
    }
    std::string error = read.error;
    // Text such as [] or 3 is valid JSON but has no named members to merge, so it takes the same
    // path as a parse failure.
    if (read.status == JsonReadStatus::ok && !read.value.is_object()) {
        error = "the settings file does not hold a JSON object";
    }
    if (!error.empty()) {
        log().error("Failed to load app config from " + _config_path + ": " + error);
        _keep_damaged(error);
        return false;
    }
    _merge(read.value);
    _drop_limits_of_former_scales();
    log().info("App config loaded from " + _config_path);
    return true;
}

std::size_t AppConfigManager::_merge(const OrderedJson& settings) {
    std::size_t taken = 0;
    for (const auto& [key, value] : settings.items()) {
        if (!has_expected_kind(key, value)) {
            log().warn("Ignoring setting \"" + key + "\" in " + _config_path + ": unexpected kind of value");
            continue;
        }
        // A value replaces the default whole, also when it is an object: a mouse_controls holding
        // only zoom leaves the other two switches out of _config, and they count as on because
        // they are missing.
        _config[key] = value;
        ++taken;
    }
    return taken;
}

void AppConfigManager::_drop_limits_of_former_scales() {
    const AnalysisLimits defaults;
    for (const ScaledLimit& limit : SCALED_LIMITS) {
        const auto value = _config.find(limit.key);
        if (value == _config.end()) continue;
        // An absent scale reads as null, which is not an integer, so a limit without one is
        // handled like a limit of another scale.
        const OrderedJson scale = get(limit.scale_key);
        if (scale.is_number_integer() && scale.get<int>() == limit.scale) continue;
        // A former figure has no counterpart on the new scale: no value of it
        // can be carried over, and the former default is simply the default.
        if (!(value->is_number() && value->get<double>() == limit.former_default)) {
            // Only a figure that differs from the former default is worth a line: a blur limit of
            // 100 disappears silently, one of 140 is logged.
            std::ostringstream line;
            line << "The limit " << limit.key << " " << value->dump() << " was set for the former "
                 << limit.measure << "; the default " << defaults.*limit.field << " is used";
            log().info(line.str());
        }
        // The iterator must not be used after this erase, which is why the scale is then erased by
        // its key. With both gone, analysis_limits finds nothing and gives the default.
        _config.erase(value);
        _config.erase(limit.scale_key);
    }
}

void AppConfigManager::_keep_damaged(const std::string& error) {
    DamagedSettings damaged{_config_path, error, "", "", 0};
    // Read before the move: a file that cannot be opened has nothing to give.
    std::ifstream in(_config_path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const SetAside aside = set_damaged_file_aside(_config_path);
    damaged.kept_path = aside.kept_path;
    damaged.keep_error = aside.error;
    if (aside.kept()) {
        log().warn("The damaged settings file was kept as " + aside.kept_path);
    } else {
        log().error("The damaged settings file " + _config_path + " could not be kept (" + aside.error +
                    "); it is left as it is and the settings are not saved in this session");
    }
    // The salvaged members land on the defaults that load_config has just put in place, and they
    // pass the same kind check as those of a sound file.
    damaged.recovered = _merge(whole_members_before_error(text));
    _drop_limits_of_former_scales();
    if (damaged.recovered > 0) {
        log().info(std::to_string(damaged.recovered) + " settings were read from the damaged file");
    }
    _damaged = std::move(damaged);
}

bool AppConfigManager::save_config() {
    // An empty kept_path means that the damaged file still lies at _config_path, where a write
    // would replace the only copy of it. Once it has been moved aside, saving goes on as usual.
    if (_damaged && _damaged->kept_path.empty()) {
        log().error("Not saving app config to " + _config_path +
                    ": the damaged file there could not be kept");
        return false;
    }
    const fs::path path(_config_path);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string error;
    if (ec) {
        error = ec.message();
    } else {
        write_json_file(_config_path, _config, error);
    }
    // An empty error is the sign of success for both steps, creating the folder and writing the
    // file.
    if (!error.empty()) {
        log().error("Failed to save app config to " + _config_path + ": " + error);
        return false;
    }
    log().info("App config saved to " + _config_path);
    return true;
}

OrderedJson AppConfigManager::get(const std::string& key, const OrderedJson& default_value) const {
    auto found = _config.find(key);
    return found == _config.end() ? default_value : *found;
}

void AppConfigManager::set(const std::string& key, const OrderedJson& value, bool /*silent*/) {
    _config[key] = value;
}

std::string AppConfigManager::last_project_path() const {
    const OrderedJson value = get("last_project_path");
    return value.is_string() ? value.get<std::string>() : std::string();
}

void AppConfigManager::set_last_project_path(const std::string& path) {
    set("last_project_path", path);
    if (!path.empty()) add_recent_project(path);
}

std::vector<std::string> AppConfigManager::recent_projects() const {
    const OrderedJson value = get("recent_projects");
    return is_string_array(value) ? value.get<std::vector<std::string>>() : std::vector<std::string>{};
}

void AppConfigManager::remove_recent_project(const std::string& path) {
    std::vector<std::string> recent = recent_projects();
    std::erase(recent, path);
    set("recent_projects", recent);
    // Null matches the default for this key; last_project_path reads it as an empty string.
    if (last_project_path() == path) set("last_project_path", nullptr);
}

void AppConfigManager::add_recent_project(const std::string& path) {
    std::vector<std::string> recent = recent_projects();
    // Paths are compared as plain text, so two spellings of one place are two entries. Erasing the
    // earlier entry first makes a known project move to the head instead of being listed twice.
    auto found = std::find(recent.begin(), recent.end(), path);
    if (found != recent.end()) recent.erase(found);
    recent.insert(recent.begin(), path);
    // With ten projects listed, a new path makes eleven and the last one, the least recently
    // added, falls off.
    if (recent.size() > MAX_RECENT_PROJECTS) recent.resize(MAX_RECENT_PROJECTS);
    set("recent_projects", recent);
}

std::string AppConfigManager::theme() const {
    // Resolved again at each call and not stored, so the setting keeps the user's choice, such as
    // "system", and not its outcome.
    return std::string(to_string(get_actual_theme_name(configured_theme())));
}

std::string AppConfigManager::configured_theme() const {
    const OrderedJson value = get("theme");
    return value.is_string() ? value.get<std::string>() : std::string("system");
}

void AppConfigManager::set_theme(const std::string& theme) { set("theme", theme); }

std::string AppConfigManager::language() const {
    const OrderedJson value = get("language");
    return value.is_string() ? value.get<std::string>() : std::string("en");
}

void AppConfigManager::set_language(const std::string& code) { set("language", code); }

bool AppConfigManager::mouse_control_enabled(const std::string& key) const {
    const OrderedJson controls = get("mouse_controls");
    if (!controls.is_object()) return true;
    auto found = controls.find(key);
    // Only a stored false turns a switch off; an unknown name or a value of another kind gives
    // true.
    return found == controls.end() || !found->is_boolean() || found->get<bool>();
}

AnalysisLimits AppConfigManager::analysis_limits() const {
    auto read = [this](const char* key, double low, double high, double fallback) {
        const OrderedJson value = get(key);
        if (!value.is_number()) return fallback;
        const double number = value.get<double>();
        // Both bounds are allowed. A number outside them is replaced by the default, not moved to
        // the nearest bound, and a NaN fails both comparisons and so gives the default too.
        return number >= low && number <= high ? number : fallback;
    };
    const AnalysisLimits defaults;
    return {read("blur_threshold", BLUR_LIMIT_RANGE.first, BLUR_LIMIT_RANGE.second, defaults.blur),
            read("eye_threshold", EYE_LIMIT_RANGE.first, EYE_LIMIT_RANGE.second, defaults.eye)};
}

bool AppConfigManager::switch_on_by_default(const std::string& key) const {
    const OrderedJson value = get(key);
    return !value.is_boolean() || value.get<bool>();
}

bool AppConfigManager::pair_raw_with_jpeg() const { return switch_on_by_default("pair_raw_with_jpeg"); }

bool AppConfigManager::read_sidecar_rejections() const {
    return switch_on_by_default("read_sidecar_rejections");
}

void AppConfigManager::set_analysis_limits(const AnalysisLimits& limits) {
    set("blur_threshold", limits.blur);
    set("eye_threshold", limits.eye);
    // The scales must be stored with the limits: without them the next load would take the new
    // figures for former ones and drop them.
    for (const ScaledLimit& limit : SCALED_LIMITS) set(limit.scale_key, limit.scale);
}

}  // namespace orvanta
