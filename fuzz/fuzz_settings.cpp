// Fuzzes the settings loader: the settings file is read at every start, and a
// damaged one must leave the program usable with its defaults. Every accessor
// the windows call afterwards must answer with a value of its own kind.
#include <string>

#include "fuzz_support.h"
#include "model/app_config_manager.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("config.json", data, size);
    AppConfigManager config(path);
    config.last_project_path();
    config.window_geometry();
    config.configured_theme();
    config.language();
    for (const char* control : {"select_reject", "navigation", "zoom"}) config.mouse_control_enabled(control);
    if (config.recent_projects().size() > 1000000) fuzz::fail("implausible recent project list");
    // What the main window does on its way out, short of writing the file.
    config.set_last_project_path("/p/new.json");
    const auto recent = config.recent_projects();
    if (recent.empty() || recent.front() != "/p/new.json" ||
        recent.size() > AppConfigManager::MAX_RECENT_PROJECTS) {
        fuzz::fail("the recent projects list does not take a new project first");
    }
    dump_json_file_text(config.get("recent_projects"));
    return 0;
}
