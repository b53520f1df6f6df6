/*
 * Builds a radio box of filter choices and a grid toggle button inside a titled side panel frame,
 * and keeps both in step with application events. A click on the radio box publishes the filter;
 * the view topics reach the same event through choose(), which also moves the selection. The
 * toggle button only publishes, and its label changes when the grid event comes back through the
 * subscription. Entry positions, translation keys and filter values must share one order.
 */
#include "widgets/right_panel_components/view_options_block.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>

#include "config/languages.h"
#include "widgets/colour_button.h"

namespace orvanta {
namespace {
constexpr int CHOICE_COLUMNS = 3;
}  // namespace

ViewOptionsBlock::ViewOptionsBlock(wxWindow* parent, AppConfigManager& app_config, Languages& languages,
                                   UIState& ui_state)
    : SidePanelBlock(parent, app_config, languages), _ui_state(ui_state) {
    // The widgets must exist first, because the two calls after this one dereference them without
    // a null check.
    initialize_ui();
    bind_events();
    apply_theme();
}

void ViewOptionsBlock::rebuild_view_choices() {
    view_choices.clear();
    for (const char* key : VIEW_CHOICE_KEYS) view_choices.push_back(text(key));
}

void ViewOptionsBlock::initialize_ui() {
    wxStaticBoxSizer* frame_sizer = create_frame("view_options_title");
    rebuild_view_choices();
    // Specified by columns, the entries fill the grid row by row.
    view_radiobox = new wxRadioBox(frame_box(), wxID_ANY, text("view_mode_title"), wxDefaultPosition,
                                   wxDefaultSize, view_choices, CHOICE_COLUMNS, wxRA_SPECIFY_COLS);
    view_radiobox->SetSelection(0);
    grid_toggle_btn = new ColourButton(frame_box(), wxID_ANY, grid_toggle_label());
    frame_sizer->Add(view_radiobox, 0, wxEXPAND | wxALL, 5);
    frame_sizer->Add(grid_toggle_btn, 0, wxEXPAND | wxALL, 2);
}

void ViewOptionsBlock::bind_events() {
    view_radiobox->Bind(wxEVT_RADIOBOX, &ViewOptionsBlock::on_view_filter_changed, this);
    grid_toggle_btn->Bind(wxEVT_BUTTON, &ViewOptionsBlock::on_grid_toggle_clicked, this);

    _subscriptions += AppEventSubscriptions::view_show_all([this](const NoPayload&) { choose(PhotoViewOptions::ALL); });
    _subscriptions += AppEventSubscriptions::view_preview_selected(
        [this](const NoPayload&) { choose(PhotoViewOptions::SELECTED); });
    _subscriptions += AppEventSubscriptions::view_preview_rejected(
        [this](const NoPayload&) { choose(PhotoViewOptions::REJECTED); });
    _subscriptions += AppEventSubscriptions::view_preview_pending(
        [this](const NoPayload&) { choose(PhotoViewOptions::PENDING); });
    _subscriptions += AppEventSubscriptions::view_preview_review(
        [this](const NoPayload&) { choose(PhotoViewOptions::REVIEW_REQUIRED); });
    _subscriptions += AppEventSubscriptions::view_grid_toggle([this](const GridPayload&) { on_grid_toggle(); });
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
}

void ViewOptionsBlock::on_view_filter_changed(wxCommandEvent&) {
    const int index = view_radiobox->GetSelection();
    // GetSelection() gives -1 (wxNOT_FOUND) with nothing selected, which the cast would turn into
    // a huge index. Choosing the third entry gives 2 and publishes element 2 of the list.
    if (index < 0 || index >= static_cast<int>(ALL_PHOTO_VIEW_OPTIONS.size())) return;
    AppEvents::photo_filter_changed({ALL_PHOTO_VIEW_OPTIONS[static_cast<std::size_t>(index)]});
}

void ViewOptionsBlock::choose(PhotoViewOptions filter) {
    // SetSelection() sends no wxEVT_RADIOBOX, so the filter is published here by hand. The cast
    // holds only while the enum's values equal the entries' positions.
    view_radiobox->SetSelection(static_cast<int>(filter));
    AppEvents::photo_filter_changed({filter});
}

void ViewOptionsBlock::on_grid_toggle_clicked(wxCommandEvent&) {
    // The payload is the wanted state, the opposite of the current one: with the grid showing, it
    // carries false.
    AppEvents::view_grid_toggle({!_ui_state.is_grid_view()});
}

// Names the view that a click leads to, not the one showing.
wxString ViewOptionsBlock::grid_toggle_label() const {
    return text(_ui_state.is_grid_view() ? "single_view_btn" : "grid_view_btn");
}

void ViewOptionsBlock::on_grid_toggle() {
    grid_toggle_btn->SetLabel(grid_toggle_label());
    Layout();
}

void ViewOptionsBlock::apply_language() {
    retitle_frame();
    grid_toggle_btn->SetLabel(grid_toggle_label());
    view_radiobox->SetLabel(text("view_mode_title"));
    rebuild_view_choices();
    // Renaming the entries in place keeps the user's selection; the count fits because both lists
    // come from the same fixed keys.
    for (unsigned i = 0; i < view_choices.size(); ++i) view_radiobox->SetString(i, view_choices[i]);
    Layout();
}

void ViewOptionsBlock::apply_theme() {
    const ThemeSettings& theme = theme_walk();
    view_radiobox->SetForegroundColour(theme.at("fg"));
    Refresh();
}

}  // namespace orvanta
