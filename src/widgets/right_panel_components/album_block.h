#pragma once
// The album block: the album list with the active album chosen, a field and a
// button to add an album, and the small buttons that take the current photo out
// of the chosen album, rename it and delete it.
//
// The block changes nothing itself: each command is published ("album.add",
// "album.edit", "album.delete", "album.remove_photo", "album.set_active") and
// carried out by the album controller; the list is rebuilt on
// "album.list_updated" and "ui.refresh". The rename question, the delete
// confirmation and the error message go through the DialogService. The button
// colours, and the album list's (an owner-drawn drop-down, so that it takes the
// theme's colours on GTK too), are set after every theme walk. User-interface thread only; the
// references it is given outlive it.

#include <optional>
#include <string>

#include "widgets/right_panel_components/side_panel_block.h"

class wxCommandEvent;
class wxTextCtrl;

namespace orvanta {

class ColourButton;
class ColourChoice;
class DialogService;
class PhotoManager;
class ProjectManager;

class AlbumBlock : public SidePanelBlock {
public:
    AlbumBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
               PhotoManager& photo_manager, Languages& languages, DialogService& dialogs);

    // Fills the list from the project in album order and chooses the active
    // album (or the first one); choosing from here publishes nothing.
    void update_album_list();
    void apply_theme(const std::optional<std::string>& theme = std::nullopt);
    void apply_language();

    void on_add_album(wxCommandEvent& event);
    void on_edit_album(wxCommandEvent& event);
    void on_delete_album(wxCommandEvent& event);
    void on_remove_photo(wxCommandEvent& event);
    void on_album_chosen(wxCommandEvent& event);

    wxTextCtrl* album_name_txt = nullptr;
    ColourButton* add_album_btn = nullptr;
    ColourChoice* album_choice = nullptr;
    ColourButton* remove_photo_btn = nullptr;
    ColourButton* edit_album_btn = nullptr;
    ColourButton* delete_album_btn = nullptr;

    static constexpr int BUTTON_HEIGHT = 28;
    static constexpr int SMALL_BUTTON_WIDTH = 32;

private:
    void initialize_ui();
    void bind_events();
    // The chosen album's name; empty when nothing is chosen.
    std::string chosen_album() const;

    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
    DialogService& _dialogs;
};

}  // namespace orvanta
