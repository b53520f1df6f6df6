#pragma once
// The right pane: a scrollable column holding the six blocks, top to bottom
// directory, actions, status, view options, statistics, albums.
//
// A child of the main window's splitter, living as long as the main window. It
// owns its blocks (child windows of one container panel); the settings, the
// project, the controllers, the translation accessor, the view state and the
// dialog service belong to the main window and outlive it. It subscribes to
// "theme.changed" before any block exists, so its theme walk over the whole
// column runs first and each block's own colours, set by the block's handler
// afterwards, stand. User-interface thread only.

#include <optional>
#include <string>

#include <wx/scrolwin.h>

#include "events.h"

namespace orvanta {

class ActionBlock;
class AlbumBlock;
class AlbumController;
class AppConfigManager;
class DialogService;
class DirectoryBlock;
class Languages;
class PhotoManager;
class AnalysisFindings;
class ProjectManager;
class StatsBlock;
class StatusBlock;
class UIState;
class ViewOptionsBlock;

class RightPanel : public wxScrolledWindow {
public:
    RightPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
               const AnalysisFindings& findings, PhotoManager& photo_manager, AlbumController& album_controller, Languages& languages,
               UIState& ui_state, DialogService& dialogs);

    void apply_theme(const std::optional<std::string>& theme = std::nullopt);

    DirectoryBlock* dir_block = nullptr;
    ActionBlock* actions = nullptr;
    StatusBlock* status_block = nullptr;
    ViewOptionsBlock* view_options_block = nullptr;
    StatsBlock* stats_block = nullptr;
    AlbumBlock* album_block = nullptr;

    AppConfigManager& app_config;
    ProjectManager& project_manager;
    const AnalysisFindings& findings;
    PhotoManager& photo_manager;
    AlbumController& album_controller;
    Languages& languages;
    UIState& ui_state;

    static constexpr int SCROLL_STEP = 5;
    static constexpr int BLOCK_BORDER = 5;

private:
    void initialize_ui();
    void bind_events();
    // Lays the column out again after the blocks' texts have changed size.
    void relayout();

    DialogService& _dialogs;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
