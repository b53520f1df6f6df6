/*
 * Lets the user add, choose, rename and delete albums and take the current photo out of one. The
 * handlers never edit the project: they check the input, ask where needed and publish a request
 * event. The list is refilled from the project when an album or refresh event arrives, so it shows
 * the project's state and not the user's last input. Album names travel as UTF-8 strings and
 * identify the album in each request.
 */
#include "widgets/right_panel_components/album_block.h"

#include <algorithm>

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"
#include "widgets/colour_button.h"
#include "widgets/colour_choice.h"

namespace orvanta {
namespace {

// The symbols of the small buttons are fixed, in every language.
constexpr const char* REMOVE_PHOTO_SYMBOL = "\u2013";
constexpr const char* RENAME_SYMBOL = "\u270F\uFE0F";
constexpr const char* DELETE_SYMBOL = "\U0001F5D1\uFE0F";

}  // namespace

AlbumBlock::AlbumBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                       PhotoManager& photo_manager, Languages& languages, DialogService& dialogs)
    : SidePanelBlock(parent, app_config, languages),
      _project_manager(project_manager),
      _photo_manager(photo_manager),
      _dialogs(dialogs) {
    // The widgets must exist before events are bound to them, colours set or the list filled.
    initialize_ui();
    bind_events();
    apply_theme();
    // Besides refilling the list, this selects the active album, which initialize_ui leaves
    // undone.
    update_album_list();
}

void AlbumBlock::initialize_ui() {
    wxStaticBoxSizer* frame_sizer = create_frame("album_management_title");
    const wxSize small(SMALL_BUTTON_WIDTH, BUTTON_HEIGHT);

    // Without wxTE_PROCESS_ENTER the field would not send the wxEVT_TEXT_ENTER event that
    // bind_events relies on.
    album_name_txt = new wxTextCtrl(frame_box(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_PROCESS_ENTER);
    add_album_btn = new ColourButton(frame_box(), wxID_ANY, text("add_album"), wxSize(-1, BUTTON_HEIGHT));
    album_choice = new ColourChoice(frame_box(), wxID_ANY, wxSize(-1, BUTTON_HEIGHT));
    for (const std::string& name : _project_manager.album_names()) album_choice->Append(wxString::FromUTF8(name));
    remove_photo_btn =
        new ColourButton(frame_box(), wxID_ANY, wxString::FromUTF8(REMOVE_PHOTO_SYMBOL), small);
    edit_album_btn = new ColourButton(frame_box(), wxID_ANY, wxString::FromUTF8(RENAME_SYMBOL), small);
    delete_album_btn = new ColourButton(frame_box(), wxID_ANY, wxString::FromUTF8(DELETE_SYMBOL), small);

    // The list and the text field give way before the buttons do.
    album_name_txt->SetMinSize(wxSize(FromDIP(60), -1));
    album_choice->SetMinSize(wxSize(FromDIP(60), -1));

    auto* small_buttons = new wxBoxSizer(wxHORIZONTAL);
    small_buttons->Add(remove_photo_btn, 0, wxRIGHT, 5);
    small_buttons->Add(edit_album_btn, 0, wxRIGHT, 5);
    small_buttons->Add(delete_album_btn, 0);

    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    // Only the first column takes extra width, so the text field and the list stretch while the
    // buttons keep their size.
    grid->AddGrowableCol(0, 1);
    grid->Add(album_name_txt, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(add_album_btn, 0, wxEXPAND);
    grid->Add(album_choice, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // The three small buttons share one grid cell through their own sizer, which keeps the grid at
    // two columns.
    grid->Add(small_buttons, 0, wxALIGN_CENTER);
    frame_sizer->Add(grid, 1, wxEXPAND | wxALL, 5);
}

void AlbumBlock::bind_events() {
    add_album_btn->Bind(wxEVT_BUTTON, &AlbumBlock::on_add_album, this);
    // Return in the field and the add button lead to the same handler.
    album_name_txt->Bind(wxEVT_TEXT_ENTER, &AlbumBlock::on_add_album, this);
    edit_album_btn->Bind(wxEVT_BUTTON, &AlbumBlock::on_edit_album, this);
    delete_album_btn->Bind(wxEVT_BUTTON, &AlbumBlock::on_delete_album, this);
    remove_photo_btn->Bind(wxEVT_BUTTON, &AlbumBlock::on_remove_photo, this);
    album_choice->Bind(wxEVT_CHOICE, &AlbumBlock::on_album_chosen, this);

    _subscriptions += AppEventSubscriptions::album_list_updated([this](const NoPayload&) { update_album_list(); });
    _subscriptions += AppEventSubscriptions::ui_refresh([this](const NoPayload&) { update_album_list(); });
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload& p) { apply_theme(p.theme); });
}

// Returns the name shown in the list, or an empty string when nothing is selected; the callers
// treat empty as no album.
std::string AlbumBlock::chosen_album() const {
    const int chosen = album_choice->GetSelection();
    if (chosen == wxNOT_FOUND) return {};
    return std::string(album_choice->GetString(static_cast<unsigned>(chosen)).utf8_str());
}

void AlbumBlock::update_album_list() {
    // One local copy serves both the filling and the search below, so a position in it is also a
    // position in the list.
    const std::vector<std::string> names = _project_manager.album_names();
    album_choice->Clear();
    for (const std::string& name : names) album_choice->Append(wxString::FromUTF8(name));

    // An empty active name stands for the default album.
    const std::string active = _project_manager.active_album().empty() ? DEFAULT_ALBUM : _project_manager.active_album();
    const auto found = std::find(names.begin(), names.end(), active);
    if (found != names.end()) {
        // With names A, B and C and C active, the distance from the start is 2, which selects the
        // third entry.
        album_choice->SetSelection(static_cast<int>(found - names.begin()));
    } else if (!names.empty()) {
        // When the active name is not listed, the first entry is shown; no request to change the
        // active album is published here.
        album_choice->SetSelection(0);
    }
    Layout();
}

void AlbumBlock::on_add_album(wxCommandEvent&) {
    const std::string name(album_name_txt->GetValue().utf8_str());
    if (name.empty()) return;
    // The name is a separate copy, so clearing the field afterwards does not affect the request.
    AppEvents::album_add({name});
    album_name_txt->Clear();
}

void AlbumBlock::on_edit_album(wxCommandEvent&) {
    const std::string chosen = chosen_album();
    if (chosen.empty()) return;
    const auto entered = _dialogs.text_entry(this, "Enter new name for album '" + chosen + "':", "Rename Album", chosen);
    // No result, an empty name and an unchanged name all end here, so a published rename always
    // carries two different, non-empty names.
    if (!entered || entered->empty() || *entered == chosen) return;
    AppEvents::album_edit({chosen, *entered});
}

void AlbumBlock::on_delete_album(wxCommandEvent&) {
    const std::string chosen = chosen_album();
    // The default album is turned away before the question is asked. update_album_list falls back
    // on that name when no album is active.
    if (chosen.empty() || chosen == DEFAULT_ALBUM) {
        _dialogs.message_box(this, "The '" + std::string(DEFAULT_ALBUM) + "' album cannot be deleted.", "Error", wxOK | wxICON_ERROR);
        return;
    }
    const int answer =
        _dialogs.message_box(this, "Are you sure you want to delete the album '" + chosen + "'?", "Confirm Delete",
                             wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    // Anything but an explicit yes keeps the album, and wxNO_DEFAULT makes No the preselected
    // button.
    if (answer == wxYES) AppEvents::album_delete({chosen});
}

void AlbumBlock::on_remove_photo(wxCommandEvent&) {
    const std::string chosen = chosen_album();
    // The album comes from the list and the photo from the photo manager; the request needs both,
    // so either one being empty cancels it.
    const std::string photo = _photo_manager.get_current_photo();
    if (chosen.empty() || photo.empty()) return;
    AppEvents::album_remove_photo({chosen, photo});
}

void AlbumBlock::on_album_chosen(wxCommandEvent&) {
    const std::string chosen = chosen_album();
    if (!chosen.empty()) AppEvents::album_set_active({chosen});
}

void AlbumBlock::apply_theme(const std::optional<std::string>& theme) {
    // The walk colours the whole block first and returns the theme's record, from which the
    // buttons then get their own colours.
    const ThemeSettings& record = theme_walk(theme);
    add_album_btn->SetBackgroundColour(record.at("btn_primary"));
    add_album_btn->SetForegroundColour(record.at("btn_fg"));
    // The cast gives the braced list a single element type; without it the loop would not compile,
    // as ColourChoice is a different class.
    for (ColourButton* button :
         {static_cast<ColourButton*>(album_choice), remove_photo_btn, edit_album_btn, delete_album_btn}) {
        button->SetBackgroundColour(record.at("btn_bg"));
        button->SetForegroundColour(record.at("btn_fg"));
    }
    Refresh();
}

void AlbumBlock::apply_language() {
    retitle_frame();
    // The small buttons carry symbols and the list carries album names, so only this label and the
    // frame title are translated.
    add_album_btn->SetLabel(text("add_album"));
    // A translated label can need a different width, so the columns are divided again.
    Layout();
}

}  // namespace orvanta
