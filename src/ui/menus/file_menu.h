#pragma once
// The File menu: project commands, Open Recent and Exit. Every item publishes
// its topic, except Exit, which asks the main window to close (the window's own
// close handling then runs). Open Recent lists the settings' recent projects and
// is rebuilt on each language change. User-interface thread only.

#include <map>
#include <string>

#include "ui/menus/translated_menu.h"

namespace orvanta {

class AppConfigManager;

class FileMenu : public TranslatedMenu {
public:
    FileMenu(wxFrame& main_window, Languages& languages, AppConfigManager& settings);

    // Relabels every item, then rebuilds Open Recent.
    void apply_language() override;
    // Replaces the Open Recent entries by the settings' recent projects, numbered from 1.
    void update_recent_projects();

    wxMenu* recent_menu() const { return _recent_menu; }

    void on_new(wxCommandEvent& event);
    void on_open(wxCommandEvent& event);
    void on_open_recent(const std::string& path);
    void on_save(wxCommandEvent& event);
    void on_save_as(wxCommandEvent& event);
    void on_exit(wxCommandEvent& event);

private:
    void bind_events();
    void on_recent_entry(wxCommandEvent& event);

    AppConfigManager& _settings;
    wxMenu* _recent_menu = nullptr;
    // The path behind each Open Recent entry, by the entry's identifier.
    std::map<wxWindowID, std::string> _recent_paths;
};

}  // namespace orvanta
