/*
 * Fills the File menu and publishes its commands as events, with a submenu of recent projects that
 * is rebuilt at run time. The fixed items are bound once, while the recent entries get fresh
 * identifiers on each rebuild. A map from identifier to path links the two halves: the rebuild
 * fills it, and the shared click handler looks the path up in it.
 */
#include "ui/menus/file_menu.h"

#include "events.h"
#include "model/app_config_manager.h"
#include "ui/menu_ids.h"

namespace orvanta {
namespace {

// "1. /path/to/project.json". The path is shown as stored; an ampersand in it
// is doubled so that it is not taken for an access key.
wxString recent_entry_label(std::size_t position, const std::string& path) {
    // `position` counts from 0 and the label from 1: position 0 with "/a/R&D.json" gives "1.
    // /a/R&&D.json".
    wxString shown = wxString::FromUTF8(path);
    shown.Replace("&", "&&");
    return wxString::Format("%zu. ", position + 1) + shown;
}

}  // namespace

FileMenu::FileMenu(wxFrame& main_window, Languages& languages, AppConfigManager& settings)
    : TranslatedMenu(main_window, languages), _settings(settings) {
    append_item(*this, MenuIDs::new_project, "new_project", "Ctrl+N");
    append_item(*this, MenuIDs::open_project, "open_project", "Ctrl+O");
    // The submenu must exist before update_recent_projects runs below, since that empties and
    // fills it.
    _recent_menu = new wxMenu();
    append_submenu(*this, _recent_menu, "open_recent");
    AppendSeparator();
    append_item(*this, MenuIDs::save, "save", "Ctrl+S");
    append_item(*this, MenuIDs::save_as, "save_as", "Ctrl+Shift+S");
    AppendSeparator();
    append_item(*this, MenuIDs::exit, "exit", "Ctrl+Q");
    update_recent_projects();
    bind_events();
}

void FileMenu::bind_events() {
    bind_command(MenuIDs::new_project, &FileMenu::on_new);
    bind_command(MenuIDs::open_project, &FileMenu::on_open);
    bind_command(MenuIDs::save, &FileMenu::on_save);
    bind_command(MenuIDs::save_as, &FileMenu::on_save_as);
    bind_command(MenuIDs::exit, &FileMenu::on_exit);
}

void FileMenu::apply_language() {
    TranslatedMenu::apply_language();
    update_recent_projects();
}

void FileMenu::update_recent_projects() {
    // The map still holds the old identifiers here, so the handlers are unbound before it is
    // cleared; otherwise they would stay bound on the main window and pile up with each rebuild.
    for (const auto& [id, path] : _recent_paths) {
        _main_window.Unbind(wxEVT_MENU, &FileMenu::on_recent_entry, this, id);
    }
    _recent_paths.clear();
    while (_recent_menu->GetMenuItemCount() > 0) {
        _recent_menu->Destroy(_recent_menu->FindItemByPosition(0));
    }
    const std::vector<std::string> recent = _settings.recent_projects();
    for (std::size_t i = 0; i < recent.size(); ++i) {
        // wxID_ANY lets the toolkit pick the identifier, which is read back from the entry. The
        // entry is appended directly, not with append_item, so the base class keeps no pointer to
        // an item that the next rebuild destroys.
        wxMenuItem* entry = _recent_menu->Append(wxID_ANY, recent_entry_label(i, recent[i]));
        _recent_paths[entry->GetId()] = recent[i];
        bind_command(entry->GetId(), &FileMenu::on_recent_entry);
    }
}

void FileMenu::on_new(wxCommandEvent&) { AppEvents::file_new(); }

void FileMenu::on_open(wxCommandEvent&) { AppEvents::file_open(); }

void FileMenu::on_open_recent(const std::string& path) { AppEvents::file_open({path}); }

void FileMenu::on_save(wxCommandEvent&) { AppEvents::file_save(); }

void FileMenu::on_save_as(wxCommandEvent&) { AppEvents::file_save_as(); }

// Close is called without force, so a close handler of the window can still veto it.
void FileMenu::on_exit(wxCommandEvent&) { _main_window.Close(); }

void FileMenu::on_recent_entry(wxCommandEvent& event) {
    const auto found = _recent_paths.find(event.GetId());
    if (found == _recent_paths.end()) return;
    // A copy: a subscriber may rebuild the entries (and this map) meanwhile.
    const std::string path = found->second;
    on_open_recent(path);
}

}  // namespace orvanta
