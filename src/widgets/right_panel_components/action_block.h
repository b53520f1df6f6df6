#pragma once
// The block of large command buttons: select, reject, previous, next, copy and
// skip folder. Each click publishes a request; the block itself only keeps the
// buttons' enabled states in line with the current photo and the view, on
// "photo.loaded", "view.grid" and "photo.status_changed".
//
// The six buttons have fixed colours in every theme, with white text, or dark
// text on the light fills (select, copy, skip folder) so that every label reads
// at better than 4.5:1; the block sets them after every theme walk, its own and
// the side panel's, which runs first. User-interface thread only; the references it is given outlive it.

#include <optional>
#include <string>

#include "widgets/right_panel_components/side_panel_block.h"

class wxCommandEvent;

namespace orvanta {

class ColourButton;
class PhotoManager;
class ProjectManager;
class UIState;

class ActionBlock : public SidePanelBlock {
public:
    ActionBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                PhotoManager& photo_manager, Languages& languages, UIState& ui_state);

    void apply_theme(const std::optional<std::string>& theme = std::nullopt);
    void update_button_colors();
    void apply_language();
    void update_button_state();

    void on_select_clicked(wxCommandEvent& event);
    void on_reject_clicked(wxCommandEvent& event);

    ColourButton* select_btn = nullptr;
    ColourButton* reject_btn = nullptr;
    ColourButton* prev_btn = nullptr;
    ColourButton* next_btn = nullptr;
    ColourButton* copy_btn = nullptr;
    ColourButton* skip_folder_btn = nullptr;

private:
    void initialize_ui();
    void bind_events();

    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
    UIState& _ui_state;
};

}  // namespace orvanta
