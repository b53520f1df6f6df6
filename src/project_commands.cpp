/*
 * Carries out the project commands by asking for paths, changing the project document and then
 * announcing the result on the bus. New, open and the reopening at start all end in
 * load_project_data, which remembers the path and publishes the source folder. Save and Save As
 * call each other: Save without a bound file goes to Save As, which binds one and comes back to
 * Save.
 */
#include "project_commands.h"

#include <filesystem>
#include <system_error>

#include <wx/defs.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;

namespace orvanta {

ProjectCommands::ProjectCommands(wxWindow& frame, DialogService& dialogs, AppConfigManager& app_config,
                                 const Languages& languages, ProjectManager& project_manager,
                                 PhotoManager& photo_manager)
    : _frame(frame),
      _dialogs(dialogs),
      _app_config(app_config),
      _languages(languages),
      _project_manager(project_manager),
      _photo_manager(photo_manager) {}

bool ProjectCommands::load_project_data(const std::string& path) {
    if (!_project_manager.load_project(path)) return false;
    // Reached only after a successful load, so a file that can't be read doesn't become the
    // project reopened at the next start.
    _app_config.set_last_project_path(path);
    const std::string source = _project_manager.source_directory();
    if (!source.empty()) AppEvents::project_set_source({source});
    return true;
}

void ProjectCommands::load_last_project() {
    const std::string path = _app_config.last_project_path();
    std::error_code ec;
    // With the error code, exists reports a failed look at the disk as false instead of throwing,
    // and the start goes on without a project.
    if (path.empty() || !fs::exists(path, ec)) return;
    if (!load_project_data(path)) _project_manager.set_project_path("");
}

void ProjectCommands::on_new_project() {
    const auto path = _ask_save_path();
    if (!path) return;
    // Both questions come before the first change, so cancelling either leaves the open project as
    // it was.
    const auto source = _dialogs.choose_directory(&_frame, _languages.get_text("choose_source_dir"));
    if (!source) return;
    _project_manager.new_project(*source);
    // The path must follow new_project, which unbinds the document. The file is then written and
    // read back, so that a new project goes through the same steps as an opened one.
    _project_manager.set_project_path(*path);
    _project_manager.save_project();
    load_project_data(*path);
}

void ProjectCommands::on_open_project(const std::optional<std::string>& path) {
    if (path) {
        load_project_data(*path);
        return;
    }
    const auto chosen = _dialogs.open_file(&_frame, _languages.get_text("open_project"), PROJECT_WILDCARD);
    if (chosen) load_project_data(*chosen);
}

void ProjectCommands::on_save() {
    if (_project_manager.project_path().empty()) {
        on_save_as();
        return;
    }
    // The current photo's index is stored in the document first, so that the save below includes
    // it.
    _project_manager.set("last_index", _photo_manager.current_index, true);
    _project_manager.save_project();
}

void ProjectCommands::on_save_as() {
    const auto path = _ask_save_path();
    if (!path) return;
    _project_manager.set_project_path(*path);
    _app_config.set_last_project_path(*path);
    // The path is never empty here, as _ask_save_path returns none for an empty one, so on_save
    // writes and doesn't come back to this method.
    on_save();
}

void ProjectCommands::on_reset() {
    _project_manager.reset_data();
    _photo_manager.load_photos();
}

void ProjectCommands::on_set_source(const SourceDirPayload& payload) {
    // A missing or empty folder is ignored: this command can replace the source folder but not
    // clear it.
    if (!payload.source_dir || payload.source_dir->empty()) return;
    _project_manager.set_source_directory(*payload.source_dir);
    AppEvents::project_paths_changed();
}

void ProjectCommands::on_set_destination(const DestDirPayload& payload) {
    if (!payload.dest_dir || payload.dest_dir->empty()) return;
    _project_manager.set_destination_directory(*payload.dest_dir);
    AppEvents::project_paths_changed();
}

std::optional<std::string> ProjectCommands::_ask_save_path() {
    const std::string title = _languages.get_text("save_project_as");
    auto path = _dialogs.save_file(&_frame, title, PROJECT_WILDCARD);
    if (!path || path->empty()) return std::nullopt;
    // "trip" becomes "trip.json", while "trip.v2" already has the extension ".v2" and stays as
    // typed.
    if (fs::path(*path).extension().empty()) {
        *path += ".json";
        // The dialog asked about the name as typed; the completed name may be a
        // different, existing file.
        std::error_code ec;
        if (fs::exists(*path, ec)) {
            const std::string question = "The file " + *path + " already exists. Do you want to replace it?";
            // No is the default button, and any answer but Yes counts as cancelling the whole
            // command.
            if (_dialogs.message_box(&_frame, question, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES) {
                return std::nullopt;
            }
        }
    }
    return path;
}

}  // namespace orvanta
