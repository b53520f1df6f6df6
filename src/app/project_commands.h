#pragma once
// The main window's project commands: new, open, save, save as and reset, the
// common load steps, the reopening of the last project (or of unsaved work) at
// start, the save at close, and the storing of a changed source or destination
// folder.
//
// Owned by the main window, which subscribes the topics and calls these
// handlers; it keeps references to the window's own objects and lives no longer
// than they do. User-interface thread only. Every dialog goes through the
// DialogService. A save that fails is shown with its reason; a project is never
// replaced by another before it has been saved or the user has let it go.
//
// One writer per project file (saving/project_file.h): a project that another
// program has open is opened read-only here, after the user agrees; its
// changes stay in this window (told once), Save turns into Save As, and
// letting go of changes is asked like a failed save. Binding to a file open
// elsewhere (new project, Save As) is refused. A project file changed by
// someone else since it was read is never written over: this window's version
// is saved beside it under a conflict name, the project goes on there, and the
// user is told.

#include <memory>
#include <optional>
#include <string>

#include "app/project_file_messages.h"
#include "events.h"

class wxWindow;

namespace orvanta {

class AppConfigManager;
class ContinuousSaver;
class DialogService;
class Languages;
class PhotoManager;
class ProjectFile;
class ProjectManager;

class ProjectCommands {
public:
    // `frame` is the parent of the dialogs.
    ProjectCommands(wxWindow& frame, DialogService& dialogs, AppConfigManager& app_config,
                    const Languages& languages, ProjectManager& project_manager, PhotoManager& photo_manager,
                    ContinuousSaver& saver);
    ~ProjectCommands();
    ProjectCommands(const ProjectCommands&) = delete;
    ProjectCommands& operator=(const ProjectCommands&) = delete;

    // The common load steps. False when the file did not load; nothing changed
    // then, and `error` (when given) says why. The photo shown first is the one
    // the project was saved at.
    bool load_project_data(const std::string& path, std::string* error = nullptr);
    // At start: offers unsaved work kept from an earlier run; otherwise reopens
    // the settings' last project if its file exists. A file that fails to load
    // leaves an empty project bound to no file, so closing cannot overwrite it;
    // so does one open elsewhere that the user leaves to the other window.
    void load_last_project();
    // In place of load_last_project, when the program was started on a folder or
    // a project file: unsaved work kept from an earlier run is still offered
    // first (and, if taken, let go of as open_path does); the last project is not
    // reopened, and its file is left as it is.
    void open_at_start(const std::string& path);
    // What a drop on the window or the command line names: a folder starts a new
    // project on it, bound to no file, and scans it; a photo file does the same
    // for its folder and shows that photo once the scan's list is there; any
    // other path is opened as a project file. The open project is let go of first, as Open Project does; a
    // file that fails to load is reported and changes nothing.
    void open_path(const std::string& path);

    void on_new_project();
    // With a path (a recent project), loads it without asking; otherwise asks for
    // an existing file. A file that fails to load is reported; a recent project
    // whose file is gone is also taken out of the recent projects.
    void on_open_project(const std::optional<std::string>& path);
    // Turns into Save As while the project is bound to no file.
    void on_save();
    void on_save_as();
    // Starts afresh: no project file, no folders, only the "Default" album; every
    // block of the side panel shows it at once ("ui.refresh").
    void on_reset();
    void on_set_source(const SourceDirPayload& payload);
    void on_set_destination(const DestDirPayload& payload);

    // Posted by the continuous saving: a change was not written because the
    // project is read-only here; the user is told why and how to keep it.
    void on_read_only_change();
    // Posted by the continuous saving: the bound file was changed by someone
    // else; both versions are kept.
    void on_changed_outside();

    // The save of the closing steps. False when the window is to stay open: a
    // save failed and the user chose to stay. `can_refuse` false (the session
    // ends) never keeps it open.
    bool save_for_close(bool can_refuse);
    // The save of a close that nobody can answer (the program was told to end):
    // a bound project is saved to its file; unsaved work bound to no file, or
    // whose file cannot be written, is kept in the recovery copy, offered back
    // at the next start. Asks nothing; the log says where the work went. Returns
    // that file, or nothing when there was nothing to keep or it could not be kept.
    // Calls stop_asking() first.
    std::optional<std::string> save_without_asking();
    // The program is ending: from now on, a question about unsaved work kept
    // from an earlier run that is cancelled leaves that work where it is.
    void stop_asking() { _ending = true; }

    static constexpr const char* PROJECT_WILDCARD = "JSON files (*.json)|*.json";

private:
    enum class Outcome { saved, cancelled, failed, read_only };
    enum class LoadOutcome { loaded, cancelled, failed };

    // The save dialog. A name typed without an extension gets ".json"; when that
    // completed name is an existing file, the user is asked before it is used,
    // and a No shows the dialog again.
    std::optional<std::string> _ask_save_path();
    // Saves the bound project now; a failure is shown unless `quiet`. A file
    // changed outside is kept, and ours saved beside it (_keep_both); a
    // read-only project is not saved (read_only, nothing shown).
    Outcome _save(std::string* error, bool quiet);
    // Binds the project to `path` and saves; on failure it goes back to its
    // previous file. A file open elsewhere is refused. Nothing is shown.
    Outcome _bind_and_save(const std::string& path, std::string* error);
    // Binds the project to `path`, guarded by `file` (both empty: no file).
    void _bind(const std::string& path, std::shared_ptr<ProjectFile> file);
    // The bound file was changed by someone else: ours goes to a conflict copy
    // beside it, which the project is bound to from now on; the user is told.
    Outcome _keep_both(std::string* error, bool quiet);
    // Asks for a file, binds the project to it and saves; a failure is shown.
    Outcome _save_as();
    // Before the open project is replaced: saves it, or asks what to do with it.
    // False when the user cancelled.
    bool _let_go_of_current();
    void _show_save_failure(const std::string& path, const std::string& error);
    // Asks whether to restore the recovery copy; restores it (true) or removes it.
    bool _offer_recovery();
    // open_path once the open project has been let go of.
    void _open_path_now(const std::string& path);
    // The load steps; read-only after the user agreed, when another program has
    // the file open.
    LoadOutcome _load(const std::string& path, std::string* error);
    // The load steps; a file that fails to load is reported with its reason.
    void _load_or_tell(const std::string& path);
    // A new project on the folder, bound to no file, and its scan.
    void _open_folder(const std::string& folder);
    // Scans the project's source folder, if it has one, and shows the photo at the
    // project's "last_index" once the list is there.
    void _show_project_photos();

    wxWindow& _frame;
    DialogService& _dialogs;
    AppConfigManager& _app_config;
    const Languages& _languages;
    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
    ContinuousSaver& _saver;
    ProjectFileMessages _messages;
    bool _ending = false;  // the program was told to end: nothing is let go of unasked
};

}  // namespace orvanta
