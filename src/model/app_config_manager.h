#pragma once
// The user's settings: last and recent projects, theme, language and the mouse
// controls. Read from <home>/AppData/Roaming/Orvanta/config.json when created;
// written only by save_config, which the main window calls when it closes.
// Changing a setting notifies nobody. Used on the user-interface thread only.
//
// A settings file that cannot be read or parsed is never written over: the load
// moves it aside first (utils/damaged_file.h) and takes from its text the
// settings that were read whole before the damage (utils/json_salvage.h); the
// rest are defaults. When it cannot be moved aside, nothing is saved this run.
// damaged() says what happened, for the window to tell the user.

#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "utils/json_text.h"

namespace orvanta {

// A settings file that could not be read, as the load found and left it.
struct DamagedSettings {
    std::string path;           // the settings file
    std::string error;          // why it could not be read
    std::string kept_path;      // where it was moved; empty when it could not be
    std::string keep_error;     // why it could not be moved
    std::size_t recovered = 0;  // settings taken from its text
};

class AppConfigManager {
public:
    static constexpr std::size_t MAX_RECENT_PROJECTS = 10;

    // Reads the settings file at `config_path` (default: the user's settings file).
    explicit AppConfigManager(std::string config_path = default_config_path());

    static std::string default_config_path();
    static OrderedJson get_default_data();

    // True when the file was read or does not exist; false when it could not be
    // read or parsed (the defaults stay).
    bool load_config();
    // True when the file was written (in one step: the old file is replaced only
    // by a complete new one). False, writing nothing, while a damaged file that
    // could not be moved aside is there.
    bool save_config();
    // The damaged file the last load found, if it found one.
    const std::optional<DamagedSettings>& damaged() const { return _damaged; }

    // The stored value, or `default_value` when the key is absent. A key
    // present with null gives null.
    OrderedJson get(const std::string& key, const OrderedJson& default_value = nullptr) const;
    void set(const std::string& key, const OrderedJson& value, bool silent = false);

    std::string last_project_path() const;
    // Stores the path; a non-empty one also goes to the head of the recent projects.
    void set_last_project_path(const std::string& path);
    std::vector<std::string> recent_projects() const;
    void add_recent_project(const std::string& path);
    // Takes the path out of the recent projects (and clears the last project
    // path when it is that one).
    void remove_recent_project(const std::string& path);

    OrderedJson window_geometry() const { return get("window_geometry"); }
    void set_window_geometry(const OrderedJson& geometry) { set("window_geometry", geometry); }

    // The theme in effect, "dark" or "light".
    std::string theme() const;
    // The theme as chosen: "system", "dark", "light" or whatever the file held.
    std::string configured_theme() const;
    void set_theme(const std::string& theme);

    std::string language() const;
    void set_language(const std::string& code);

    // Whether a mouse-control switch ("select_reject", "navigation", "zoom") is
    // on; a switch missing from the setting counts as on.
    bool mouse_control_enabled(const std::string& key) const;

    // The analysis limits, "blur_threshold" and "eye_threshold"; a value that is
    // missing, not a number or out of range (ANALYSIS_LIMIT_RANGES) gives the default.
    // Each limit is saved with its scale ("blur_threshold_scale" 2: the focus
    // measure's; "eye_threshold_scale" 2: the attention mesh's); a file's limit
    // without it was for the former measure and is not read.
    AnalysisLimits analysis_limits() const;
    void set_analysis_limits(const AnalysisLimits& limits);

    // Whether a RAW and a JPEG or HEIC of one stem in one folder are one photo
    // ("pair_raw_with_jpeg"); on when absent or not true or false.
    bool pair_raw_with_jpeg() const;
    // Whether a scan for a project without decisions starts the photos whose
    // sidecar rates them -1 rejected ("read_sidecar_rejections"); on when absent
    // or not true or false.
    bool read_sidecar_rejections() const;

    const std::string& config_path() const { return _config_path; }

private:
    // A true/false setting that counts as on unless it says false.
    bool switch_on_by_default(const std::string& key) const;
    // A limit saved for a former measure (without its scale beside it) gives
    // way to the default, logged when it was not the former default.
    void _drop_limits_of_former_scales();
    // Takes the settings of a file's object that have the kind their key needs.
    std::size_t _merge(const OrderedJson& settings);
    // Moves the damaged file aside and takes what it still holds.
    void _keep_damaged(const std::string& error);

    std::string _config_path;
    OrderedJson _config;
    std::optional<DamagedSettings> _damaged;
};

}  // namespace orvanta
