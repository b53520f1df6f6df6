// Fuzzes the project loader: any file given to "Open project" or reopened at
// start. A file either loads whole or leaves the open project untouched; a
// loaded document survives a save and reload unchanged; the operations a user
// runs next must hold up on whatever shape the file had.
#include <string>

#include "fuzz_support.h"
#include "model/project_manager.h"

using namespace orvanta;

namespace {

const std::string KEPT_SOURCE = "/kept/source";

// The document as it would be saved, reloaded through the same rules.
void expect_save_round_trip(const std::string& text) {
    const JsonReadResult parsed = parse_json_text(text);
    if (parsed.status != JsonReadStatus::ok) return;
    std::string error;
    auto data = project_data_from_json(parsed.value, error);
    if (!data) return;
    remove_repeated_photos(*data);
    const OrderedJson saved = project_data_to_json(*data);
    const JsonReadResult reread = parse_json_text(dump_json_file_text(saved));
    if (reread.status != JsonReadStatus::ok) fuzz::fail("a saved project does not parse: " + reread.error);
    auto again = project_data_from_json(reread.value, error);
    if (!again) fuzz::fail("a saved project does not load: " + error);
    if (project_data_to_json(*again) != saved) fuzz::fail("a saved project reloads differently");
}

void use_loaded_project(ProjectManager& project) {
    PhotoList everything = project.rejected_photos();
    for (const auto& album : project.albums())
        everything.insert(everything.end(), album.photos.begin(), album.photos.end());
    project.get_pending_photos(everything);
    project.all_selected_photos();
    const PhotoList active = project.active_album_photos();
    project.add_rejected_photos(active);
    if (!project.albums().empty()) {
        project.add_selected_photos_2_album(project.albums().front().name, project.review_required_photos());
        project.edit_album_name(project.albums().front().name, "renamed");
    }
    project.clean_missing_photos(project.analyzed_photos());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("project.json", data, size);
    ProjectManager project;
    project.new_project(KEPT_SOURCE);
    if (project.load_project(path)) {
        if (project.project_path() != path) fuzz::fail("a loaded project is not bound to its file");
        use_loaded_project(project);
    } else if (project.source_directory() != KEPT_SOURCE || !project.project_path().empty()) {
        fuzz::fail("a refused project file changed the open project");
    }
    expect_save_round_trip(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
