#pragma once
// The Edit menu: undo and redo (the main window enables them), reset, and the three commands on the grid's checked photos
// ("Select Checked", "Reject Checked", "Remove from Album"), which act exactly as
// the grid's context menu does: publish the checked photos (even none), then
// clear the checks. User-interface thread only.

#include "ui/menus/menu_photo_sources.h"
#include "ui/menus/translated_menu.h"

namespace orvanta {

class EditMenu : public TranslatedMenu {
public:
    EditMenu(wxFrame& main_window, Languages& languages, MenuPhotoSources photo_sources);

    void on_undo(wxCommandEvent& event);
    void on_redo(wxCommandEvent& event);
    void on_reset(wxCommandEvent& event);
    void on_select_checked(wxCommandEvent& event);
    void on_reject_checked(wxCommandEvent& event);
    void on_remove_from_album(wxCommandEvent& event);
    void on_clean_missing(wxCommandEvent& event);

private:
    void bind_events();
    PhotoList checked_photos() const;
    void clear_checks() const;

    MenuPhotoSources _photo_sources;
};

}  // namespace orvanta
