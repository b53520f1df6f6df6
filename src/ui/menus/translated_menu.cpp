/*
 * Gives the menus translated labels and exclusive check marks. Each append records the item with
 * its key and accelerator, and a language change walks these records to build the labels again.
 */
#include "ui/menus/translated_menu.h"

#include "config/languages.h"

namespace orvanta {

TranslatedMenu::TranslatedMenu(wxFrame& main_window, Languages& languages)
    : _main_window(main_window), _languages(languages) {}

void TranslatedMenu::apply_language() {
    for (const LabelledItem& labelled : _labelled_items) {
        labelled.item->SetItemLabel(label(labelled.label_key, labelled.accelerator));
    }
}

wxMenuItem* TranslatedMenu::append_item(wxMenu& menu, wxWindowID id, const std::string& label_key,
                                        const std::string& accelerator, wxItemKind kind) {
    wxMenuItem* item = menu.Append(id, label(label_key, accelerator), wxEmptyString, kind);
    // The pointer does not own the item, which belongs to its menu. An item recorded here must not
    // be destroyed while apply_language can still run.
    _labelled_items.push_back({item, label_key, accelerator});
    return item;
}

wxMenuItem* TranslatedMenu::append_submenu(wxMenu& menu, wxMenu* submenu, const std::string& label_key) {
    wxMenuItem* item = menu.AppendSubMenu(submenu, label(label_key));
    _labelled_items.push_back({item, label_key, {}});
    return item;
}

void TranslatedMenu::append_choice_group(
    const std::vector<std::pair<wxWindowID, std::string>>& ids_and_label_keys) {
    for (const auto& [id, label_key] : ids_and_label_keys) {
        append_item(*this, id, label_key, {}, wxITEM_CHECK);
        _choice_group.push_back(id);
    }
}

void TranslatedMenu::check_only(wxWindowID chosen) {
    // With the group {A, B, C} and B chosen, the calls are Check(A, false), Check(B, true),
    // Check(C, false). An identifier outside the group would unmark them all.
    for (wxWindowID id : _choice_group) Check(id, id == chosen);
}

wxString TranslatedMenu::label(const std::string& label_key, const std::string& accelerator) const {
    wxString text = wxString::FromUTF8(_languages.get_text(label_key));
    // The toolkit reads the text after the tab as the shortcut, so "Undo" with "Ctrl+Z" becomes
    // "Undo\tCtrl+Z".
    if (!accelerator.empty()) text << '\t' << wxString::FromUTF8(accelerator);
    return text;
}

}  // namespace orvanta
