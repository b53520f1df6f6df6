/*
 * Builds the seven menus, appends them to the bar in a fixed order and keeps their texts in step
 * with the chosen language. Position ties a title to its menu, both at construction and when
 * relabelling. A language change reaches the bar as an event; it then sets the titles and passes
 * the call on to each menu.
 */
#include "ui/menubar.h"

#include <array>

#include "config/languages.h"
#include "ui/menus/edit_menu.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/help_menu.h"
#include "ui/menus/language_menu.h"
#include "ui/menus/theme_menu.h"
#include "ui/menus/tools_menu.h"
#include "ui/menus/view_menu.h"

namespace orvanta {
namespace {

// Title keys of the menus, by position in the bar.
constexpr std::array<const char*, 7> TITLE_KEYS = {"file", "edit", "view", "tools", "language", "theme", "help"};

}  // namespace

MenuBar::MenuBar(wxFrame& main_window, AppConfigManager& settings, Languages& languages,
                 MenuPhotoSources photo_sources)
    : _languages(languages) {
    file_menu = new FileMenu(main_window, languages, settings);
    edit_menu = new EditMenu(main_window, languages, photo_sources);
    view_menu = new ViewMenu(main_window, languages, settings);
    tools_menu = new ToolsMenu(main_window, languages, photo_sources.viewable_photos);
    language_menu = new LanguageMenu(main_window, languages);
    theme_menu = new ThemeMenu(main_window, settings, languages);
    help_menu = new HelpMenu(main_window, languages);
    // The order must be that of TITLE_KEYS, as the loop pairs them by index: index 4 gives
    // language_menu the title under "language".
    const std::array<wxMenu*, 7> menus = {file_menu, edit_menu,  view_menu, tools_menu,
                                          language_menu, theme_menu, help_menu};
    for (std::size_t i = 0; i < menus.size(); ++i) {
        Append(menus[i], wxString::FromUTF8(_languages.get_text(TITLE_KEYS[i])));
    }
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
}

void MenuBar::apply_language() {
    for (std::size_t i = 0; i < TITLE_KEYS.size(); ++i) {
        SetMenuLabel(i, wxString::FromUTF8(_languages.get_text(TITLE_KEYS[i])));
    }
    // The call is virtual, so a menu with entries outside the base class's list can extend it, as
    // FileMenu does.
    for (TranslatedMenu* menu : std::array<TranslatedMenu*, 7>{file_menu, edit_menu, view_menu, tools_menu,
                                                              language_menu, theme_menu, help_menu}) {
        menu->apply_language();
    }
}

}  // namespace orvanta
