#pragma once
// The common ground of the seven menus: items whose labels come from
// translation keys (with an accelerator behind a tab where they have one), and
// command handlers bound on the main window by item identifier.
//
// A menu is owned by the menu bar, which the main window owns; handlers bound
// on the main window are withdrawn by the toolkit when the menu is destroyed.
// User-interface thread only.

#include <string>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

namespace orvanta {

class Languages;

class TranslatedMenu : public wxMenu {
public:
    // Re-sets every label from its translation key in the current language.
    // Called by the menu bar on "language.changed".
    virtual void apply_language();

protected:
    TranslatedMenu(wxFrame& main_window, Languages& languages);

    // Appends an item to `menu` (this menu or one of its submenus) and keeps it
    // relabelled. `accelerator` is the same text in every language.
    wxMenuItem* append_item(wxMenu& menu, wxWindowID id, const std::string& label_key,
                            const std::string& accelerator = {}, wxItemKind kind = wxITEM_NORMAL);
    wxMenuItem* append_submenu(wxMenu& menu, wxMenu* submenu, const std::string& label_key);

    // The main window receives the item's command and hands it to `handler`.
    template <typename Menu>
    void bind_command(wxWindowID id, void (Menu::*handler)(wxCommandEvent&)) {
        _main_window.Bind(wxEVT_MENU, handler, static_cast<Menu*>(this), id);
    }

    // Appends a group of check items of which exactly one is to be marked, for a
    // choice of one value. Check items, not radio items: GTK sends no command
    // when an already marked radio item is chosen again, and such a choice must
    // still be announced. The handlers keep the marks with check_only.
    void append_choice_group(const std::vector<std::pair<wxWindowID, std::string>>& ids_and_label_keys);
    // Marks `chosen` and unmarks the other items of the choice group.
    void check_only(wxWindowID chosen);

    // The translated text of `label_key`, then a tab and the accelerator if any.
    wxString label(const std::string& label_key, const std::string& accelerator = {}) const;

    wxFrame& _main_window;
    Languages& _languages;

private:
    struct LabelledItem {
        wxMenuItem* item;
        std::string label_key;
        std::string accelerator;
    };
    std::vector<LabelledItem> _labelled_items;
    std::vector<wxWindowID> _choice_group;
};

}  // namespace orvanta
