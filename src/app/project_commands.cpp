#include "app/project_commands.h"

#include <wx/defs.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "saving/continuous_saver.h"
#include "saving/project_file.h"
#include "ui/dialog_service.h"
#include "utils/file_operations.h"
#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// A file's last change in local time, as a person reads it.
std::string local_change_time(const std::string& path) {
    std::error_code ec;
    const auto changed = fs::last_write_time(path, ec);
    if (ec) return "?";
    const std::time_t when = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(changed));
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

ProjectCommands::ProjectCommands(wxWindow& frame, DialogService& dialogs, AppConfigManager& app_config,
                                 const Languages& languages, ProjectManager& project_manager,
                                 PhotoManager& photo_manager, ContinuousSaver& saver)
    : _frame(frame),
      _dialogs(dialogs),
      _app_config(app_config),
      _languages(languages),
      _project_manager(project_manager),
      _photo_manager(photo_manager),
      _saver(saver),
      _messages(frame, dialogs, languages) {
    _saver.set_read_only_notice([this] { on_read_only_change(); });
    _saver.set_conflict_notice([this] { on_changed_outside(); });
}

ProjectCommands::~ProjectCommands() {
    _saver.set_read_only_notice(nullptr);
    _saver.set_conflict_notice(nullptr);
}

bool ProjectCommands::load_project_data(const std::string& path, std::string* error) {
    return _load(path, error) == LoadOutcome::loaded;
}

ProjectCommands::LoadOutcome ProjectCommands::_load(const std::string& path, std::string* error) {
    std::shared_ptr<ProjectFile> file = _saver.file_for(path);
    if (file->read_only() && !_messages.confirm_read_only(*file)) {
        log().info("Not opened: " + path + " is open in another program");
        return LoadOutcome::cancelled;
    }
    // Nothing still on its way may land in the file that goes; and what is in
    // the file now is the version that must not be written over unseen.
    _saver.settle();
    const std::optional<ProjectFile::Version> version = ProjectFile::current_version(path);
    if (!_project_manager.load_project(path, error)) return LoadOutcome::failed;
    if (version) file->remember(*version);
    _saver.attach(std::move(file));
    _app_config.set_last_project_path(path);
    // The work is in a file now; a recovery copy of earlier unbound work is stale.
    _saver.discard_recovery();
    _show_project_photos();
    // Showing the project stores its source folder again; read-only, that is
    // not a change the user made and must be told about.
    if (_saver.read_only()) _project_manager.mark_saved(_project_manager.document_id(), _project_manager.revision());
    return LoadOutcome::loaded;
}

void ProjectCommands::on_read_only_change() {
    const std::shared_ptr<ProjectFile>& file = _saver.file();
    if (file && file->read_only()) _messages.tell_read_only(*file);
}

void ProjectCommands::on_changed_outside() { _keep_both(nullptr, false); }

ProjectCommands::Outcome ProjectCommands::_keep_both(std::string* error, bool quiet) {
    const std::string original = _project_manager.project_path();
    const std::string copy = ProjectFile::conflict_copy_path(original);
    std::string reason;
    if (_bind_and_save(copy, &reason) != Outcome::saved) {
        reason = _languages.get_text("changed_outside_reason") + "\n" + reason;
        if (!quiet) _show_save_failure(original, reason);
        if (error) *error = reason;
        return Outcome::failed;
    }
    log().warn("The project file " + original +
               " was changed by another program; this window's version is in " + copy + " from now on");
    _messages.tell_kept_both(original, copy);
    return Outcome::saved;
}

void ProjectCommands::_show_project_photos() {
    const std::string source = _project_manager.source_directory();
    if (source.empty()) return;
    AppEvents::project_set_source({source});
    // The scan has started: once its list is there, the user is back where they left off.
    _photo_manager.resume_at(_project_manager.data().last_index);
}

void ProjectCommands::load_last_project() {
    // The empty document of the start counts as unsaved (it is bound to a file it
    // is not in yet), so only the answer tells whether work was restored.
    if (_saver.has_recovery() && _offer_recovery()) return;
    // Ended while asking: opening a project now would let the kept work go.
    if (_ending) return;
    const std::string path = _app_config.last_project_path();
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return;
    switch (_load(path, nullptr)) {
        case LoadOutcome::loaded:
            return;
        case LoadOutcome::cancelled:
            // Left to the other window: this one starts empty, with nothing to save.
            _project_manager.reset_data();
            return;
        case LoadOutcome::failed:
            _bind("", nullptr);
            return;
    }
}

void ProjectCommands::open_at_start(const std::string& path) {
    bool restored = false;
    if (_saver.has_recovery()) restored = _offer_recovery();
    if (restored) {
        open_path(path);
        return;
    }
    if (_ending) return;
    // The empty document of the start is still bound to the last project's file:
    // letting it go must not save it over that file.
    _project_manager.reset_data();
    _open_path_now(path);
}

void ProjectCommands::open_path(const std::string& path) {
    if (path.empty() || !_let_go_of_current()) return;
    _open_path_now(path);
}

void ProjectCommands::_open_path_now(const std::string& path) {
    if (std::error_code ec; fs::is_directory(path, ec)) {
        _open_folder(path);
        return;
    }
    // A photo stands for its folder: opened there, at that photo.
    if (has_photo_extension(path) && is_regular_file(path)) {
        const fs::path photo = fs::absolute(path).lexically_normal();
        _open_folder(photo.parent_path().string());
        _photo_manager.show_photo(photo.string());
        return;
    }
    _load_or_tell(path);
}

void ProjectCommands::_open_folder(const std::string& folder) {
    log().info("New project on the folder " + folder);
    _project_manager.new_project(folder);
    _saver.discard_recovery();
    AppEvents::ui_refresh();
    AppEvents::project_set_source({folder});
}

void ProjectCommands::_load_or_tell(const std::string& path) {
    std::string error;
    if (_load(path, &error) == LoadOutcome::failed) {
        _dialogs.message_box(&_frame, _languages.get_text("open_failed_message", path, error),
                             _languages.get_text("open_failed_title"), wxOK | wxICON_ERROR);
    }
}

bool ProjectCommands::_offer_recovery() {
    const std::string& path = _saver.recovery_path();
    std::string error;
    std::optional<ProjectData> kept = ProjectManager::read_project_file(path, error);
    if (!kept) {
        // Left where it is: it may still be read by hand.
        log().error("The recovery copy " + path + " cannot be read: " + error);
        return false;
    }
    const int answer =
        _dialogs.message_box(&_frame, _languages.get_text("recovery_question", local_change_time(path)),
                             _languages.get_text("recovery_title"), wxYES_NO | wxICON_QUESTION);
    if (answer != wxYES) {
        // A question cancelled because the program is ending was never answered.
        if (!_ending) _saver.discard_recovery();
        return false;
    }
    log().info("Unsaved work restored from " + path);
    _project_manager.restore_unbound(std::move(*kept));
    _show_project_photos();
    return true;
}

void ProjectCommands::on_new_project() {
    const auto path = _ask_save_path();
    if (!path) return;
    const auto source = _dialogs.choose_directory(&_frame, _languages.get_text("choose_source_dir"));
    if (!source) return;
    if (!_let_go_of_current()) return;
    _project_manager.new_project(*source);
    std::shared_ptr<ProjectFile> file = _saver.file_for(*path);
    bool saved = false;
    if (file->read_only()) {
        _show_save_failure(*path, _messages.about_owner("open_elsewhere_reason", *file));
    } else {
        _bind(*path, std::move(file));
        saved = _save(nullptr, false) == Outcome::saved;
    }
    if (!saved) {
        // The new project stays open, bound to no file, and is kept for recovery.
        _bind("", nullptr);
        AppEvents::project_set_source({*source});
        return;
    }
    load_project_data(_project_manager.project_path());
}

void ProjectCommands::on_open_project(const std::optional<std::string>& path) {
    std::optional<std::string> chosen = path;
    if (chosen) {
        std::error_code ec;
        if (!fs::exists(*chosen, ec)) {
            _dialogs.message_box(&_frame, _languages.get_text("recent_missing_message", *chosen),
                                 _languages.get_text("open_failed_title"), wxOK | wxICON_WARNING);
            _app_config.remove_recent_project(*chosen);
            return;
        }
    } else {
        chosen = _dialogs.open_file(&_frame, _languages.get_text("open_project"), PROJECT_WILDCARD);
        if (!chosen) return;
    }
    if (!_let_go_of_current()) return;
    _load_or_tell(*chosen);
}

void ProjectCommands::on_save() {
    // A read-only project is saved as a project with no file is: under a new name.
    if (_project_manager.project_path().empty() || _saver.read_only()) {
        on_save_as();
        return;
    }
    _save(nullptr, false);
}

void ProjectCommands::on_save_as() { _save_as(); }

void ProjectCommands::on_reset() {
    if (!_project_manager.project_path().empty()) _save(nullptr, false);
    _project_manager.reset_data();
    // A reset starts afresh on purpose: unsaved work kept from before is let go.
    _saver.discard_recovery();
    // The folders and albums of the side panel show the fresh project; the
    // counts and the status follow when the emptied list arrives.
    AppEvents::ui_refresh();
    _photo_manager.load_photos();
}

void ProjectCommands::on_set_source(const SourceDirPayload& payload) {
    if (!payload.source_dir || payload.source_dir->empty()) return;
    _project_manager.set_source_directory(*payload.source_dir);
    AppEvents::project_paths_changed();
}

void ProjectCommands::on_set_destination(const DestDirPayload& payload) {
    if (!payload.dest_dir || payload.dest_dir->empty()) return;
    _project_manager.set_destination_directory(*payload.dest_dir);
    AppEvents::project_paths_changed();
}

bool ProjectCommands::save_for_close(bool can_refuse) {
    std::string error;
    std::string path = _project_manager.project_path();
    Outcome outcome = Outcome::cancelled;
    if (path.empty()) {
        const auto chosen = _ask_save_path();
        // Cancelled: the close goes on. Unsaved work stays in the recovery copy.
        if (!chosen) return true;
        path = *chosen;
        outcome = _bind_and_save(path, &error);
    } else {
        outcome = _save(&error, true);
    }
    std::string caption = _languages.get_text("save_failed_title");
    if (outcome == Outcome::read_only) {
        if (!_project_manager.has_unsaved_changes()) return true;
        // This window's changes are in no file: asked as a failed save is.
        error = _messages.about_owner("read_only_reason", *_saver.file());
        caption = _languages.get_text("read_only_title");
        outcome = Outcome::failed;
    }
    while (outcome == Outcome::failed && can_refuse) {
        const int answer = _dialogs.choice_box(
            &_frame, _languages.get_text("save_failed_close_question", path, error), caption,
            {_languages.get_text("button_save_as"), _languages.get_text("button_close_without_saving"),
             _languages.get_text("button_cancel")},
            wxICON_ERROR);
        if (answer == wxNO) return true;
        if (answer != wxYES) return false;
        if (const auto chosen = _ask_save_path()) {
            path = *chosen;
            outcome = _bind_and_save(path, &error);
        }
    }
    return true;
}

std::optional<std::string> ProjectCommands::save_without_asking() {
    stop_asking();
    const std::string path = _project_manager.project_path();
    std::string error;
    if (!path.empty()) {
        if (_save(&error, true) == Outcome::saved) {
            log().info("Project saved to " + path);
            return path;
        }
        log().error("The project could not be saved to " + path + ": " + error);
    } else if (!_project_manager.has_unsaved_changes()) {
        return std::nullopt;
    }
    if (!_saver.keep_for_recovery_now(&error)) {
        log().error("The unsaved work could not be kept in " + _saver.recovery_path() + ": " + error);
        return std::nullopt;
    }
    log().info("Unsaved work kept in the recovery copy " + _saver.recovery_path());
    return _saver.recovery_path();
}

ProjectCommands::Outcome ProjectCommands::_save(std::string* error, bool quiet) {
    std::string reason;
    switch (_saver.save_now(&reason)) {
        case ProjectFile::WriteOutcome::written:
            return Outcome::saved;
        case ProjectFile::WriteOutcome::read_only:
            if (error) *error = reason;
            return Outcome::read_only;
        case ProjectFile::WriteOutcome::changed_outside:
            return _keep_both(error, quiet);
        case ProjectFile::WriteOutcome::failed:
            break;
    }
    if (!quiet) _show_save_failure(_project_manager.project_path(), reason);
    if (error) *error = reason;
    return Outcome::failed;
}

ProjectCommands::Outcome ProjectCommands::_bind_and_save(const std::string& path, std::string* error) {
    std::shared_ptr<ProjectFile> file = _saver.file_for(path);
    if (file->read_only()) {
        if (error) *error = _messages.about_owner("open_elsewhere_reason", *file);
        return Outcome::failed;
    }
    const std::string previous = _project_manager.project_path();
    const std::shared_ptr<ProjectFile> previous_file = _saver.file();
    _bind(path, std::move(file));
    _app_config.set_last_project_path(path);
    const Outcome outcome = _save(error, true);
    // A file that cannot be written is no home for the project: it stays where it was.
    if (outcome == Outcome::failed) _bind(previous, previous_file);
    return outcome;
}

void ProjectCommands::_bind(const std::string& path, std::shared_ptr<ProjectFile> file) {
    _project_manager.set_project_path(path);
    _saver.attach(std::move(file));
}

ProjectCommands::Outcome ProjectCommands::_save_as() {
    const auto path = _ask_save_path();
    if (!path) return Outcome::cancelled;
    std::string error;
    const Outcome outcome = _bind_and_save(*path, &error);
    if (outcome == Outcome::failed) _show_save_failure(*path, error);
    return outcome;
}

bool ProjectCommands::_let_go_of_current() {
    std::string question;
    long icon = wxICON_WARNING;
    if (!_project_manager.project_path().empty()) {
        std::string error;
        const Outcome outcome = _save(&error, true);
        if (outcome == Outcome::saved) return true;
        if (outcome == Outcome::read_only) {
            if (!_project_manager.has_unsaved_changes()) return true;
            error = _messages.about_owner("read_only_reason", *_saver.file());
        }
        question = _languages.get_text("save_failed_message", _project_manager.project_path(), error);
        icon = outcome == Outcome::read_only ? wxICON_WARNING : wxICON_ERROR;
    } else if (!_project_manager.has_unsaved_changes()) {
        return true;
    } else {
        question = _languages.get_text("unsaved_project_question");
    }
    for (;;) {
        const int answer =
            _dialogs.choice_box(&_frame, question, _languages.get_text("unsaved_project_title"),
                                {_languages.get_text("button_save_as"), _languages.get_text("button_discard"),
                                 _languages.get_text("button_cancel")},
                                icon);
        if (answer == wxNO) return true;
        if (answer != wxYES) return false;
        if (_save_as() == Outcome::saved) return true;
    }
}

void ProjectCommands::_show_save_failure(const std::string& path, const std::string& error) {
    _dialogs.message_box(&_frame, _languages.get_text("save_failed_message", path, error),
                         _languages.get_text("save_failed_title"), wxOK | wxICON_ERROR);
}

std::optional<std::string> ProjectCommands::_ask_save_path() {
    const std::string title = _languages.get_text("save_project_as");
    for (;;) {
        auto path = _dialogs.save_file(&_frame, title, PROJECT_WILDCARD);
        if (!path || path->empty()) return std::nullopt;
        if (!fs::path(*path).extension().empty()) return path;
        *path += ".json";
        // The dialog asked about the name as typed; the completed name may be a
        // different, existing file. A No goes back to the dialog.
        std::error_code ec;
        if (!fs::exists(*path, ec)) return path;
        const std::string question = "The file " + *path + " already exists. Do you want to replace it?";
        if (_dialogs.message_box(&_frame, question, title, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) ==
            wxYES) {
            return path;
        }
    }
}

}  // namespace orvanta
