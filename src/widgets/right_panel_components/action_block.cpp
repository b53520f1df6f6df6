/*
 * Drives six command buttons from one table, which is walked to create, colour and label them. A
 * click changes no project data here: it publishes an event, and all but copy first wait for the
 * photo manager to settle. Enabled states flow the other way, recomputed from the photo manager,
 * the project and the view state whenever one of the subscribed events arrives.
 */
#include "widgets/right_panel_components/action_block.h"

#include <array>

#include <wx/sizer.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"
#include "widgets/colour_button.h"

namespace orvanta {
namespace {

// Ties a button to its label key and fill through a pointer to member, so a single constant table
// serves every instance of the block. A new button needs an entry here as well as a field.
struct ButtonEntry {
    ColourButton* ActionBlock::*field;
    const char* label_key;
    const char* colour;
};

// In grid order, row by row.
constexpr std::array<ButtonEntry, 6> BUTTONS = {{
    {&ActionBlock::select_btn, "select", UI_THEME_COLORS::GREEN_BG},
    {&ActionBlock::reject_btn, "reject", UI_THEME_COLORS::RED_BG},
    {&ActionBlock::prev_btn, "prev", UI_THEME_COLORS::DARK_BLUE_BG},
    {&ActionBlock::next_btn, "next", UI_THEME_COLORS::DARK_BLUE_BG},
    {&ActionBlock::copy_btn, "copy_photos", UI_THEME_COLORS::SKY_BLUE_BG},
    {&ActionBlock::skip_folder_btn, "skip_folder", UI_THEME_COLORS::YELLOW_BG},
}};

constexpr int GAP = 3;

// Like the keys, the culling buttons act on the list the user will see: while it
// is being recomputed they wait for it.
void navigate_when_settled(PhotoManager& photos, void (*publish)(const NoPayload&)) {
    // The callback captures only the function pointer, so it stays valid however long it has to
    // wait.
    photos.when_settled([publish] { publish({}); });
}

void decide_when_settled(PhotoManager& photos, void (*publish)(const PhotoPathPayload&)) {
    photos.when_settled([&photos, publish] {
        // The photo is read inside the callback, not at the click, because recomputing the list
        // can change which photo is current. An empty path means there is none, and nothing is
        // published.
        const std::string photo = photos.get_current_photo();
        if (!photo.empty()) publish({photo});
    });
}

}  // namespace

ActionBlock::ActionBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                         PhotoManager& photo_manager, Languages& languages, UIState& ui_state)
    : SidePanelBlock(parent, app_config, languages),
      _project_manager(project_manager),
      _photo_manager(photo_manager),
      _ui_state(ui_state) {
    // This must run first: the three calls below use the button pointers it fills in.
    initialize_ui();
    bind_events();
    apply_theme();
    update_button_state();
}

void ActionBlock::initialize_ui() {
    wxStaticBoxSizer* frame_sizer = create_frame("actions_title");
    // Three rows of two match the six table entries. The sizer fills row by row, so select and
    // reject share the top row.
    auto* grid = new wxGridSizer(3, 2, GAP, GAP);
    for (const ButtonEntry& entry : BUTTONS) {
        ColourButton* button =
            new ColourButton(frame_box(), wxID_ANY, text(entry.label_key), wxDefaultSize, true);
        this->*entry.field = button;
        grid->Add(button, 1, wxEXPAND);
    }
    frame_sizer->Add(grid, 1, wxEXPAND | wxALL, GAP);
}

void ActionBlock::bind_events() {
    select_btn->Bind(wxEVT_BUTTON, &ActionBlock::on_select_clicked, this);
    reject_btn->Bind(wxEVT_BUTTON, &ActionBlock::on_reject_clicked, this);
    prev_btn->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&) { navigate_when_settled(_photo_manager, &AppEvents::photo_prev); });
    next_btn->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&) { navigate_when_settled(_photo_manager, &AppEvents::photo_next); });
    // Copy does not act on the current photo, so it is published at once.
    copy_btn->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { AppEvents::edit_copy(); });
    skip_folder_btn->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        navigate_when_settled(_photo_manager, &AppEvents::photo_skip_folder);
    });

    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload& p) { apply_theme(p.theme); });
    _subscriptions += AppEventSubscriptions::photo_loaded([this](const NoPayload&) { update_button_state(); });
    _subscriptions += AppEventSubscriptions::view_grid_toggle([this](const GridPayload&) { update_button_state(); });
    _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { update_button_state(); });
}

void ActionBlock::apply_theme(const std::optional<std::string>& theme) {
    // The walk comes before the fixed fills, which it would otherwise overwrite.
    theme_walk(theme);
    update_button_colors();
    Refresh();
}

void ActionBlock::update_button_colors() {
    for (const ButtonEntry& entry : BUTTONS) {
        ColourButton* button = this->*entry.field;
        const wxColour fill(entry.colour);
        button->SetBackgroundColour(fill);
        // The text colour is derived from the fill, so changing a fill in the table needs no
        // second edit.
        button->SetForegroundColour(readable_text_colour(fill));
        button->Refresh();
    }
}

void ActionBlock::apply_language() {
    retitle_frame();
    for (const ButtonEntry& entry : BUTTONS) (this->*entry.field)->SetLabel(text(entry.label_key));
    Layout();
}

void ActionBlock::update_button_state() {
    // In the grid there is no stepping between photos, and select and reject stay available
    // whatever the current photo's status.
    if (_ui_state.is_grid_view()) {
        prev_btn->Enable(false);
        next_btn->Enable(false);
        select_btn->Enable(true);
        reject_btn->Enable(true);
    } else {
        const int index = _photo_manager.current_index();
        // With 5 viewable photos, index 4 turns next off and index 0 turns previous off.
        next_btn->Enable(index < _photo_manager.n_viewable_photos() - 1);
        prev_btn->Enable(index > 0);
        const std::string photo = _photo_manager.get_current_photo();
        // A decision already made disables its own button. With no photo both stay enabled, and a
        // click then ends in decide_when_settled without an event.
        select_btn->Enable(photo.empty() || !_project_manager.is_selected(photo));
        reject_btn->Enable(photo.empty() || !is_rejected(_project_manager, photo));
    }
    copy_btn->Enable(true);
    skip_folder_btn->Enable(true);
    Refresh();
}

void ActionBlock::on_select_clicked(wxCommandEvent& event) {
    decide_when_settled(_photo_manager, &AppEvents::select_photo);
    // Skipping lets the click travel on to other handlers.
    event.Skip();
}

void ActionBlock::on_reject_clicked(wxCommandEvent& event) {
    decide_when_settled(_photo_manager, &AppEvents::reject_photo);
    event.Skip();
}

}  // namespace orvanta
