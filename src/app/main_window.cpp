#include "app/main_window.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <filesystem>

#include "app/analysis_settings_command.h"
#include "app/command_line.h"
#include "app/copy_feedback.h"
#include "app/damaged_settings_notice.h"
#include "app/key_actions.h"
#include "app/modal_dialogs.h"
#include "app/path_drop_target.h"
#include "app/progress_feedback.h"
#include "app/project_commands.h"
#include "app/sidecar_command.h"
#include "config/languages.h"
#include "controllers/album_controller.h"
#include "controllers/analysis_controller.h"
#include "controllers/photo_manager.h"
#include "controllers/selection_controller.h"
#include "controllers/shortcuts_manager.h"
#include "controllers/undo_controller.h"
#include "copying/copy_manager.h"
#include "copying/xmp_decision.h"
#include "focus_keeper.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "saving/continuous_saver.h"
#include "ui/dialog_service.h"
#include "ui/menu_ids.h"
#include "ui/menubar.h"
#include "ui/program_icon.h"
#include "ui/restored_geometry.h"
#include "utils/logger.h"
#include "utils/paths.h"
#include "utils/theme.h"
#include "widgets/analysis_strip.h"
#include "widgets/compare_panel.h"
#include "widgets/photo_panel.h"
#include "widgets/right_panel.h"
#include "widgets/side_panel_splitter.h"

namespace orvanta {

MainWindow::MainWindow(DialogService& dialogs, const EyeCheck& eye_check, const std::string& start_path)
    : wxFrame(nullptr, wxID_ANY, wxEmptyString), _dialogs(dialogs), _start_path(start_path) {
    // What the window returns to when the user un-maximises it; without it the
    // window would shrink to its menu bar.
    set_restored_geometry(*this, restored_geometry(wxDisplay().GetClientArea(), RESTORED_PERCENT));
    Maximize(true);
    set_icon();

    _modal_dialogs = std::make_unique<ModalDialogs>();
    _ui_state = std::make_unique<UIState>();
    _app_config = std::make_unique<AppConfigManager>();
    _languages = std::make_unique<Languages>(*_app_config);
    _project_manager = std::make_unique<ProjectManager>();
    _project_manager->set_project_path(_app_config->last_project_path());
    _photo_manager = std::make_unique<PhotoManager>(*_project_manager, *_ui_state, _dialogs);
    _photo_manager->set_pair_raw_with_jpeg(_app_config->pair_raw_with_jpeg());
    _photo_manager->set_read_sidecar_rejections(_app_config->read_sidecar_rejections());
    _album_controller = std::make_unique<AlbumController>(*_project_manager, _dialogs);
    _selection_controller =
        std::make_unique<SelectionController>(*_project_manager, *_photo_manager, *_album_controller);
    _undo_controller = std::make_unique<UndoController>(*_project_manager, *_photo_manager);
    _copy_manager = std::make_unique<CopyManager>(*_project_manager);
    const RawPartnerOf raw_partner_of = [photos = _photo_manager.get()](const std::string& photo) {
        const std::string* raw = photos->raw_partner(photo);
        return raw ? std::optional<std::string>(*raw) : std::nullopt;
    };
    _copy_manager->set_raw_partner_lookup(raw_partner_of);
    _analysis_findings = std::make_unique<AnalysisFindings>(*_project_manager);
    _copy_manager->set_review_reasons_lookup(
        [this](const std::string& photo) { return review_reason_names(photo); });
    _analysis_controller =
        std::make_unique<AnalysisController>(*_project_manager, _dialogs, eye_check, *_analysis_findings,
                                             [this] { return _app_config->analysis_limits(); });
    _shortcuts_manager = std::make_unique<ShortcutsManager>();
    _saver = std::make_unique<ContinuousSaver>(
        *_project_manager,
        (std::filesystem::path(_app_config->config_path()).parent_path() / "recovery.json").string(),
        [this] { return _photo_manager->position_to_save(); },
        [this](const std::string& path, const std::string& error) {
            _dialogs.message_box(this, _languages->get_text("save_failed_message", path, error),
                                 _languages->get_text("save_failed_title"), wxOK | wxICON_ERROR);
        });
    _project_commands = std::make_unique<ProjectCommands>(*this, _dialogs, *_app_config, *_languages,
                                                          *_project_manager, *_photo_manager, *_saver);
    // The title tells when the project is open read-only here.
    _saver->set_guard_listener([this] { apply_language(); });
    _analysis_findings->set_writable([this] { return !_saver || !_saver->read_only(); });
    _key_actions = std::make_unique<KeyActions>(
        *_shortcuts_manager, *_photo_manager, *_ui_state, *_project_commands, [this] { Close(); },
        ViewKeys{[this](const std::string& action) {
                     return photo_panel && photo_panel->compare_panel->takes(action);
                 },
                 [this](const std::string& action) { photo_panel->compare_panel->take(action); }});
    _copy_feedback = std::make_unique<CopyFeedback>(*this, _dialogs, *_languages, *_copy_manager);
    _progress_feedback = std::make_unique<ProgressFeedback>(*this);
    _sidecar_command = std::make_unique<SidecarCommand>(
        *this, _dialogs, *_languages, *_project_manager,
        [this](const std::string& photo) { return review_reason_names(photo); });
    _sidecar_command->set_raw_partner_lookup(raw_partner_of);

    build_layout();
    bind_events();
    apply_language();
    apply_theme();
    // The shortcut keys reach the window only through a focused control; the
    // photo area is where a user starts culling, and where the focus stays.
    photo_panel->SetFocus();
    _focus_keeper = std::make_unique<FocusKeeper>(*this, *photo_panel);
    _progress_feedback->set_default_focus(photo_panel);
    // While a long recompute shows its dialog, keys typed meanwhile wait for the
    // new list rather than go to the dialog; the copy dialog passes every
    // shortcut on, so that culling goes on during a copy.
    _progress_feedback->set_key_handler(
        [this](wxKeyEvent& event) { return !_photo_manager->is_settled() && on_dialog_key(event); });
    _copy_feedback->set_key_handler([this](wxKeyEvent& event) { return on_dialog_key(event); });
    SetDropTarget(
        new PathDropTarget(*this, [this](const std::string& path) { _project_commands->open_path(path); }));
    // Told before the last project opens, once: the damaged file has been moved
    // aside, so the next start does not find it again.
    if (_app_config->damaged()) {
        CallAfter([this] { tell_of_damaged_settings(this, _dialogs, *_languages, *_app_config->damaged()); });
    }
    if (_start_path.empty()) {
        CallAfter(&MainWindow::_load_last_project);
    } else {
        CallAfter(&MainWindow::_open_start_path);
    }
}

MainWindow::~MainWindow() {
    // The focus keeper was given the frame and the photo panel, so it goes while both still exist.
    _focus_keeper.reset();
    // The panes hold references to the objects owned here: they go first.
    DestroyChildren();
}

wxSplitterWindow* MainWindow::splitter() const { return _splitter; }

void MainWindow::set_icon() {
    _icon = load_program_icon(resource_path(PROGRAM_ICON));
    // If the file cannot be loaded the window keeps the default icon.
    if (_icon.IsOk()) SetIcon(_icon);
}

void MainWindow::build_layout() {
    // The menus are built before the photo area; they reach the grid's checks
    // through it once it exists.
    auto checked = [this] { return photo_panel ? photo_panel->grid_checked_photos() : PhotoList{}; };
    auto clear_checks = [this] {
        if (photo_panel) photo_panel->clear_grid_checks();
    };
    SetMenuBar(new MenuBar(
        *this, *_app_config, *_languages,
        MenuPhotoSources{[this] { return _photo_manager->viewable_photos(); }, checked, clear_checks}));
    _splitter = new SidePanelSplitter(this, SIDE_PANEL_WIDTH, MIN_PANE_WIDTH);
    photo_panel =
        new PhotoPanel(_splitter, *_app_config, *_project_manager, *_analysis_findings, *_photo_manager,
                       *_selection_controller, *_album_controller, *_languages, *_ui_state);
    right_panel = new RightPanel(_splitter, *_app_config, *_project_manager, *_analysis_findings,
                                 *_photo_manager, *_album_controller, *_languages, *_ui_state, _dialogs);
    _splitter->split(photo_panel, right_panel);

    // Below both panes, hidden until an analysis runs: its progress stays in
    // view without taking the keys from the photo area.
    analysis_strip = new AnalysisStrip(this, *_app_config, *_languages);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(_splitter, 1, wxEXPAND);
    sizer->Add(analysis_strip, 0, wxEXPAND);
    SetSizer(sizer);
    // Room for both panes at their narrowest, however small the user makes it.
    SetMinClientSize(wxSize(2 * MIN_PANE_WIDTH + _splitter->GetSashSize(), MIN_CLIENT_HEIGHT));
}

void MainWindow::bind_events() {
    Bind(wxEVT_CLOSE_WINDOW, &MainWindow::on_close, this);
    Bind(wxEVT_CHAR_HOOK, &MainWindow::on_key_down, this);
    UndoHistory& history = _project_manager->undo_history();
    Bind(
        wxEVT_UPDATE_UI, [&history](wxUpdateUIEvent& event) { event.Enable(history.can_undo()); },
        MenuIDs::undo);
    Bind(
        wxEVT_UPDATE_UI, [&history](wxUpdateUIEvent& event) { event.Enable(history.can_redo()); },
        MenuIDs::redo);

    // The main window subscribes last, so every controller and view has handled a
    // topic before it does; the order below is the order of its handler table.
    ProjectCommands& commands = *_project_commands;
    _subscriptions +=
        AppEventSubscriptions::file_new([&commands](const NoPayload&) { commands.on_new_project(); });
    _subscriptions += AppEventSubscriptions::file_open(
        [&commands](const PathPayload& payload) { commands.on_open_project(payload.path); });
    _subscriptions += AppEventSubscriptions::file_save([&commands](const NoPayload&) { commands.on_save(); });
    _subscriptions +=
        AppEventSubscriptions::file_save_as([&commands](const NoPayload&) { commands.on_save_as(); });
    _subscriptions +=
        AppEventSubscriptions::edit_reset([&commands](const NoPayload&) { commands.on_reset(); });
    _subscriptions += AppEventSubscriptions::help_show_about([this](const NoPayload&) { on_show_about(); });
    _subscriptions += AppEventSubscriptions::tools_analysis_settings([this](const NoPayload&) {
        show_analysis_settings(this, *_app_config, *_languages, *_project_manager,
                               _analysis_findings->store());
    });
    _subscriptions +=
        AppEventSubscriptions::tools_write_sidecars([this](const NoPayload&) { _sidecar_command->run(); });
    _subscriptions += AppEventSubscriptions::grid_open_photo(
        [this](const IndexPayload& payload) { on_grid_open_photo(payload); });
    subscribe_copy_feedback();
    _subscriptions += AppEventSubscriptions::theme_changed(
        [this](const ThemePayload& payload) { apply_theme(payload.theme); });
    _subscriptions +=
        AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    _subscriptions += AppEventSubscriptions::project_set_source(
        [&commands](const SourceDirPayload& payload) { commands.on_set_source(payload); });
    _subscriptions += AppEventSubscriptions::project_set_destination(
        [&commands](const DestDirPayload& payload) { commands.on_set_destination(payload); });
    subscribe_progress_feedback();
}

// The event is passed on unfiltered; CopyFeedback tells the names apart and ignores those it does
// not know.
void MainWindow::subscribe_copy_feedback() {
    CopyFeedback& feedback = *_copy_feedback;
    _subscriptions += AppEventSubscriptions::copy_event(
        [&feedback](const EventDataPayload& payload) { feedback.on_copy_event(payload); });
}

void MainWindow::subscribe_progress_feedback() {
    ProgressFeedback& feedback = *_progress_feedback;
    _subscriptions += AppEventSubscriptions::show_progress(
        [&feedback](const ShowProgressPayload& payload) { feedback.on_show_progress(payload); });
    _subscriptions += AppEventSubscriptions::update_progress(
        [&feedback](const UpdateProgressPayload& payload) { feedback.on_update_progress(payload); });
    _subscriptions += AppEventSubscriptions::hide_progress(
        [&feedback](const HideProgressPayload& payload) { feedback.on_hide_progress(payload); });
}

void MainWindow::apply_language() {
    const bool read_only = _saver && _saver->read_only();
    const std::string name = std::filesystem::path(_project_manager->project_path()).filename().string();
    SetTitle(wxString::FromUTF8(read_only ? _languages->get_text("window_title_read_only", name)
                                          : _languages->get_text("window_title")));
}

void MainWindow::apply_theme(const std::optional<std::string>& theme) {
    // The qualified name is needed because this method hides the free function of the same name.
    // Without an argument, as in the constructor, the theme comes from the settings; a
    // theme_changed topic brings its own.
    orvanta::apply_theme(this, theme.value_or(_app_config->theme()));
    Refresh();
}

void MainWindow::on_show_about() {
    _dialogs.about_box(this, AboutInfo{_languages->get_text("app_name"), orvanta_version(),
                                       _languages->get_text("app_description"),
                                       "Copyright (C) 2026 The Orvanta developers", _icon});
}

void MainWindow::on_grid_open_photo(const IndexPayload& payload) {
    // The grid only sends indices of its cells; one outside the list would leave
    // the single view on no photo with navigation stuck, so it is ignored.
    if (!payload.index || *payload.index < 0 || *payload.index >= _photo_manager->n_viewable_photos()) return;
    // The photo is opened before the grid is left, so that whatever handles the toggle already
    // finds the chosen photo.
    _photo_manager->open_photo(*payload.index);
    AppEvents::view_grid_toggle({false});
}

// A char hook event that is not skipped goes no further, so Skip() is what lets ordinary typing
// and menu accelerators work. The focused control is passed along so that keys typed into a text
// field are not taken as shortcuts.
void MainWindow::on_key_down(wxKeyEvent& event) {
    if (!_key_actions->handle(event, wxWindow::FindFocus())) event.Skip();
}

// Null stands for the focused control, so the text-field rule does not apply and a key pressed in
// a dialog counts as a shortcut, undo and redo included. The result tells the dialog whether the
// key was taken.
bool MainWindow::on_dialog_key(wxKeyEvent& event) { return _key_actions->handle(event, nullptr); }

void MainWindow::on_close(wxCloseEvent& event) {
    if (!_copy_feedback->confirm_close(event.CanVeto())) {
        event.Veto();
        return;
    }
    if (!_project_commands->save_for_close(event.CanVeto())) {
        event.Veto();
        return;
    }
    // What the analysis stored is in the saved project; it stores nothing more,
    // so the window's end loses nothing it was told.
    _analysis_controller->stop();
    _app_config->save_config();
    Destroy();
}

void MainWindow::close_on_signal(const std::string& signal_name) {
    if (_closing_on_signal) return;
    _closing_on_signal = true;
    log().warn("Received " + signal_name +
               ": closing in order: a running copy is cancelled, the work saved, the settings written");
    _copy_feedback->confirm_close(false);
    // Until the start has opened the last project (its recovery question may be
    // up), the document is the empty one of the start, bound to that project's
    // file: saving it would empty the file.
    std::optional<std::string> kept;
    if (_started) {
        kept = _project_commands->save_without_asking();
    } else {
        _project_commands->stop_asking();
    }
    _analysis_controller->stop();
    _app_config->save_config();
    log().info("Closing after " + signal_name +
               (kept ? ": the work is in " + *kept : ": there was no work to keep"));
    _destroy_when_free();
}

void MainWindow::_destroy_when_free() {
    _modal_dialogs->cancel_all();
    if (!_modal_dialogs->any()) {
        Destroy();
        return;
    }
    // A dialog's loop ends once the call that opened it has returned, and that
    // call may open another (a question after a failed save): look again soon.
    if (!_close_timer) {
        _close_timer = std::make_unique<wxTimer>();
        _close_timer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { _destroy_when_free(); });
    }
    _close_timer->StartOnce(CLOSE_RETRY_MS);
}

// Used both by the copy manager's lookup and by the sidecar command, so the two give the same
// reasons for a photo. A photo without findings has no reasons. The limits are read at each call,
// so changed settings alter the answer for findings already stored.
std::vector<std::string> MainWindow::review_reason_names(const std::string& photo) const {
    const PhotoFindings* findings = _analysis_findings->store().find(photo);
    if (findings == nullptr) return {};
    return reason_names(review_reasons(*findings, _app_config->analysis_limits()));
}

void MainWindow::_load_last_project() {
    _project_commands->load_last_project();
    _started = true;
}

void MainWindow::_open_start_path() {
    _project_commands->open_at_start(_start_path);
    _started = true;
}

}  // namespace orvanta
