/*
 * Turns clicks in the Edit menu into application events. The constructor appends the items and
 * then binds their handlers by identifier; a handler does no editing itself but publishes an
 * event. The commands on checked photos fetch the list through the functions handed in at
 * construction.
 */
#include "ui/menus/edit_menu.h"

#include "ui/menu_ids.h"

namespace orvanta {

EditMenu::EditMenu(wxFrame& main_window, Languages& languages, MenuPhotoSources photo_sources)
    : TranslatedMenu(main_window, languages), _photo_sources(std::move(photo_sources)) {
    append_item(*this, MenuIDs::undo, "undo", "Ctrl+Z");
    append_item(*this, MenuIDs::redo, "redo", "Ctrl+Shift+Z");
    AppendSeparator();
    append_item(*this, MenuIDs::reset, "reset");
    AppendSeparator();
    append_item(*this, MenuIDs::select_checked, "select_checked");
    append_item(*this, MenuIDs::reject_checked, "reject_checked");
    AppendSeparator();
    append_item(*this, MenuIDs::remove_from_album, "grid_remove_from_album");
    AppendSeparator();
    append_item(*this, MenuIDs::clean_missing, "clean_missing");
    bind_events();
}

// The identifiers must match those appended in the constructor: an item without a line here would
// show in the menu but reach no handler of this class.
void EditMenu::bind_events() {
    bind_command(MenuIDs::undo, &EditMenu::on_undo);
    bind_command(MenuIDs::redo, &EditMenu::on_redo);
    bind_command(MenuIDs::reset, &EditMenu::on_reset);
    bind_command(MenuIDs::select_checked, &EditMenu::on_select_checked);
    bind_command(MenuIDs::reject_checked, &EditMenu::on_reject_checked);
    bind_command(MenuIDs::remove_from_album, &EditMenu::on_remove_from_album);
    bind_command(MenuIDs::clean_missing, &EditMenu::on_clean_missing);
}

void EditMenu::on_undo(wxCommandEvent&) { AppEvents::edit_undo(); }

void EditMenu::on_redo(wxCommandEvent&) { AppEvents::edit_redo(); }

void EditMenu::on_reset(wxCommandEvent&) { AppEvents::edit_reset(); }

void EditMenu::on_select_checked(wxCommandEvent&) {
    // The list is fetched before the checks are cleared; the other way round the event would carry
    // no photos.
    AppEvents::edit_select_checked({checked_photos()});
    clear_checks();
}

void EditMenu::on_reject_checked(wxCommandEvent&) {
    AppEvents::edit_reject_checked({checked_photos()});
    clear_checks();
}

void EditMenu::on_remove_from_album(wxCommandEvent&) {
    AppEvents::grid_remove_checked_from_album({checked_photos()});
    clear_checks();
}

void EditMenu::on_clean_missing(wxCommandEvent&) { AppEvents::edit_clean_missing(); }

PhotoList EditMenu::checked_photos() const {
    // Calling an empty std::function throws std::bad_function_call, so a source that was not
    // supplied is tested for and gives an empty list instead.
    return _photo_sources.checked_photos ? _photo_sources.checked_photos() : PhotoList{};
}

void EditMenu::clear_checks() const {
    if (_photo_sources.clear_checks) _photo_sources.clear_checks();
}

}  // namespace orvanta
