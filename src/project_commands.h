#pragma once
// The main window's project commands: new, open, save, save as and reset, the
// common load steps, the reopening of the last project at start, and the
// storing of a changed source or destination folder.
//
// Owned by the main window, which subscribes the topics and calls these
// handlers; it keeps references to the window's own objects and lives no longer
// than they do. User-interface thread only. Every dialog goes through the
// DialogService; failures to read or write files are logged by the project
// document and the settings, not shown.

#include <optional>
#include <string>

#include "events.h"

class wxWindow;

namespace orvanta {

class AppConfigManager;
class DialogService;
class Languages;
class PhotoManager;
class ProjectManager;

class ProjectCommands {
public:
    // `frame` is the parent of the dialogs.
    ProjectCommands(wxWindow& frame, DialogService& dialogs, AppConfigManager& app_config,
                    const Languages& languages, ProjectManager& project_manager, PhotoManager& photo_manager);

    // The common load steps. False when the file did not load; nothing changed then.
    bool load_project_data(const std::string& path);
    // Reopens the settings' last project if its file exists; a file that fails to
    // load leaves an empty project bound to no file, so closing cannot overwrite it.
    void load_last_project();

    void on_new_project();
    // With a path, loads it without asking; otherwise asks for an existing file.
    void on_open_project(const std::optional<std::string>& path);
    // Turns into Save As while the project is bound to no file.
    void on_save();
    void on_save_as();
    void on_reset();
    void on_set_source(const SourceDirPayload& payload);
    void on_set_destination(const DestDirPayload& payload);

    static constexpr const char* PROJECT_WILDCARD = "JSON files (*.json)|*.json";

private:
    // The save dialog. A name typed without an extension gets ".json"; when that
    // completed name is an existing file, the user is asked before it is used.
    std::optional<std::string> _ask_save_path();

    wxWindow& _frame;
    DialogService& _dialogs;
    AppConfigManager& _app_config;
    const Languages& _languages;
    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
};

}  // namespace orvanta
