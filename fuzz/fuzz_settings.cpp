// Fuzzes the settings loader: the settings file is read at every start, and a
// damaged one must leave the program usable with its defaults. Every accessor
// the windows call afterwards must answer with a value of its own kind: the
// stored value when the file held one of that kind, else the default.
#include <string>

#include "fuzz_support.h"
#include "model/app_config_manager.h"

using namespace orvanta;

namespace {

void expect(bool holds, const std::string& what) {
    if (!holds) fuzz::fail(what);
}

void check_kinds(const AppConfigManager& config) {
    const OrderedJson last = config.get("last_project_path");
    expect(last.is_string() || last.is_null(), "the last project path is neither a text nor null");
    expect(config.last_project_path() == (last.is_string() ? last.get<std::string>() : std::string()),
           "last_project_path() does not give the stored path");

    const OrderedJson recent = config.get("recent_projects");
    expect(recent.is_array(), "the recent projects are not a list");
    for (const auto& entry : recent) expect(entry.is_string(), "a recent project is not a text");
    expect(config.recent_projects() == recent.get<std::vector<std::string>>(),
           "recent_projects() does not give the stored list");

    const OrderedJson theme = config.get("theme");
    expect(theme.is_string(), "the theme is not a text");
    expect(config.configured_theme() == theme.get<std::string>(),
           "configured_theme() does not give the stored one");

    const OrderedJson language = config.get("language");
    expect(language.is_string(), "the language is not a text");
    expect(config.language() == language.get<std::string>(), "language() does not give the stored one");

    const OrderedJson controls = config.get("mouse_controls");
    expect(controls.is_object(), "the mouse controls are not an object");
    for (const auto& [key, on] : controls.items())
        expect(on.is_boolean(), "mouse control \"" + key + "\" is not a switch");
    for (const char* control : {"select_reject", "navigation", "zoom"}) {
        const auto found = controls.find(control);
        const bool stored = found == controls.end() || found->get<bool>();
        expect(config.mouse_control_enabled(control) == stored,
               std::string("mouse_control_enabled(\"") + control + "\") does not give the stored switch");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("config.json", data, size);
    AppConfigManager config(path);
    check_kinds(config);
    if (config.recent_projects().size() > 1000000) fuzz::fail("implausible recent project list");
    // What the main window does on its way out, short of writing the file.
    config.set_last_project_path("/p/new.json");
    const auto recent = config.recent_projects();
    if (recent.empty() || recent.front() != "/p/new.json" ||
        recent.size() > AppConfigManager::MAX_RECENT_PROJECTS) {
        fuzz::fail("the recent projects list does not take a new project first");
    }
    check_kinds(config);
    dump_json_file_text(config.get("recent_projects"));
    return 0;
}
