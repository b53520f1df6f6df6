#pragma once
// The main window's menu bar: File, Edit, View, Tools, Language, Theme and Help,
// titled in the current language and relabelled on "language.changed".
//
// The main window creates it and installs it (SetMenuBar), after which the
// window owns it and the seven menus with it. The settings, the translation
// accessor and the photo sources must outlive it. The menus bind their command
// handlers on the main window. User-interface thread only.

#include <wx/frame.h>
#include <wx/menu.h>

#include "events.h"
#include "ui/menus/menu_photo_sources.h"

namespace orvanta {

class AppConfigManager;
class Languages;
class FileMenu;
class EditMenu;
class ViewMenu;
class ToolsMenu;
class LanguageMenu;
class ThemeMenu;
class HelpMenu;

class MenuBar : public wxMenuBar {
public:
    MenuBar(wxFrame& main_window, AppConfigManager& settings, Languages& languages,
            MenuPhotoSources photo_sources);

    // Menu titles, then every menu's labels, in the current language; Open
    // Recent is rebuilt from the settings on the way.
    void apply_language();

    // Owned by the bar (through wxMenuBar).
    FileMenu* file_menu = nullptr;
    EditMenu* edit_menu = nullptr;
    ViewMenu* view_menu = nullptr;
    ToolsMenu* tools_menu = nullptr;
    LanguageMenu* language_menu = nullptr;
    ThemeMenu* theme_menu = nullptr;
    HelpMenu* help_menu = nullptr;

private:
    Languages& _languages;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
