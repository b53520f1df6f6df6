#pragma once
// The one top-level window. It creates every long-lived object in a fixed order
// (that order is also the order in which subscribers of a topic are called),
// lays out the photo area and the side panel, turns project commands into calls
// and closes the program in order: the project is saved, then the settings.
// Everything here runs on the user-interface thread.

#include <wx/frame.h>
#include <wx/icon.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events.h"
#include "model/state/ui_state.h"

class wxSplitterWindow;
class wxTimer;

namespace orvanta {

class AlbumController;
class AnalysisController;
class AnalysisStrip;
class AnalysisFindings;
class AppConfigManager;
class CopyFeedback;
class ContinuousSaver;
class CopyManager;
class DialogService;
class EyeCheck;
class FocusKeeper;
class KeyActions;
class Languages;
class ModalDialogs;
class PhotoManager;
class PhotoPanel;
class ProgressFeedback;
class ProjectCommands;
class ProjectManager;
class RightPanel;
class SelectionController;
class SidePanelSplitter;
class ShortcutsManager;
class SidecarCommand;
class UndoController;

class MainWindow : public wxFrame {
public:
    // `dialogs` shows every dialog and message box; `eye_check` is the start-up
    // state of the eye check. Both outlive the window. `start_path`, a folder or a
    // project file from the command line, is opened once the window is up in
    // place of the last project; empty, the last project reopens.
    MainWindow(DialogService& dialogs, const EyeCheck& eye_check, const std::string& start_path = "");
    ~MainWindow() override;

    PhotoPanel* photo_panel = nullptr;
    RightPanel* right_panel = nullptr;
    AnalysisStrip* analysis_strip = nullptr;
    wxSplitterWindow* splitter() const;
    // The program's icon; not IsOk() when its file is missing or damaged.
    const wxIcon& icon() const { return _icon; }

    AppConfigManager& settings() { return *_app_config; }
    ProjectManager& project() { return *_project_manager; }
    Languages& translations() { return *_languages; }
    PhotoManager& photo_list() { return *_photo_manager; }
    UIState& view_state() { return *_ui_state; }
    CopyManager& copier() { return *_copy_manager; }
    CopyFeedback& copy_feedback() { return *_copy_feedback; }
    ProgressFeedback& progress_feedback() { return *_progress_feedback; }
    SidecarCommand& sidecar_command() { return *_sidecar_command; }
    ContinuousSaver& saver() { return *_saver; }
    AnalysisFindings& analysis_findings() { return *_analysis_findings; }

    // The close of a program told to end (a signal named `signal_name`), which
    // nobody can answer: a running copy is cancelled, the work saved without a
    // question (work bound to no file goes to the recovery copy), the settings
    // written, the open dialogs cancelled, and the window destroyed. The log
    // says so. A second call while closing does nothing.
    void close_on_signal(const std::string& signal_name);

    // The title in the current language.
    void apply_language();
    // Colours the frame itself with `theme`, or with the settings' theme when none
    // is given; the panes colour themselves.
    void apply_theme(const std::optional<std::string>& theme = std::nullopt);

    // The splitter's starting width of the side panel and the narrowest a pane may get.
    static constexpr int SIDE_PANEL_WIDTH = 350;
    static constexpr int MIN_PANE_WIDTH = 250;
    // The un-maximised window: this share of the display's work area, centred.
    static constexpr int RESTORED_PERCENT = 70;
    static constexpr int MIN_CLIENT_HEIGHT = 300;
    // How often a close on a signal looks whether the modal dialogs are gone.
    static constexpr int CLOSE_RETRY_MS = 50;

private:
    void set_icon();
    void build_layout();
    void bind_events();
    void on_key_down(wxKeyEvent& event);
    // Carries out a shortcut key pressed in one of the feedback dialogs.
    bool on_dialog_key(wxKeyEvent& event);
    void on_close(wxCloseEvent& event);
    void on_show_about();
    void on_grid_open_photo(const IndexPayload& payload);
    void subscribe_copy_feedback();
    void subscribe_progress_feedback();
    // The names of the photo's review reasons under the limits in force.
    std::vector<std::string> review_reason_names(const std::string& photo) const;
    void _load_last_project();
    void _open_start_path();
    // Destroys the window once no modal dialog holds the program; until then
    // cancels them, again and again.
    void _destroy_when_free();

    DialogService& _dialogs;
    std::unique_ptr<UIState> _ui_state;
    std::unique_ptr<AppConfigManager> _app_config;
    std::unique_ptr<Languages> _languages;
    std::unique_ptr<ProjectManager> _project_manager;
    std::unique_ptr<PhotoManager> _photo_manager;
    std::unique_ptr<AlbumController> _album_controller;
    std::unique_ptr<SelectionController> _selection_controller;
    std::unique_ptr<UndoController> _undo_controller;
    std::unique_ptr<CopyManager> _copy_manager;
    std::unique_ptr<AnalysisFindings> _analysis_findings;
    std::unique_ptr<AnalysisController> _analysis_controller;
    std::unique_ptr<ShortcutsManager> _shortcuts_manager;
    std::unique_ptr<ContinuousSaver> _saver;
    std::unique_ptr<ProjectCommands> _project_commands;
    std::unique_ptr<KeyActions> _key_actions;
    std::unique_ptr<CopyFeedback> _copy_feedback;
    std::unique_ptr<ProgressFeedback> _progress_feedback;
    std::unique_ptr<SidecarCommand> _sidecar_command;
    std::unique_ptr<FocusKeeper> _focus_keeper;
    std::unique_ptr<ModalDialogs> _modal_dialogs;
    bool _closing_on_signal = false;
    bool _started = false;  // the last project (or the start path) has been opened
    std::unique_ptr<wxTimer> _close_timer;
    SidePanelSplitter* _splitter = nullptr;
    wxIcon _icon;
    std::string _start_path;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
