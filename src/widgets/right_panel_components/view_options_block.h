#pragma once
// The view options block: the view filter (five choices) and the button that
// switches between the single-photo view and the thumbnail grid.
//
// It owns no state: the filter and the grid flag live in the view state. A
// choice publishes "photo.filter_changed", the button publishes "view.grid"; the
// "view.show_all" and "view.preview_*" topics move the choice and apply it as
// if the user had chosen. The button's label follows the view state's grid flag
// on every "view.grid", which the photo list controller has already stored.
// User-interface thread only; the references it is given outlive it.

#include <array>
#include <optional>
#include <string>

#include "model/state/ui_state.h"
#include "widgets/right_panel_components/side_panel_block.h"

class wxCommandEvent;
class wxRadioBox;

namespace orvanta {

class ColourButton;

class ViewOptionsBlock : public SidePanelBlock {
public:
    ViewOptionsBlock(wxWindow* parent, AppConfigManager& app_config, Languages& languages, UIState& ui_state);

    void apply_theme();
    void apply_language();
    void on_view_filter_changed(wxCommandEvent& event);
    void on_grid_toggle_clicked(wxCommandEvent& event);
    void on_grid_toggle();

    // The choices' translation keys, in the order of PhotoViewOptions.
    static constexpr std::array<const char*, 5> VIEW_CHOICE_KEYS = {
        "view_all", "view_selected", "view_rejected", "view_pending", "view_review_required"};

    wxRadioBox* view_radiobox = nullptr;
    ColourButton* grid_toggle_btn = nullptr;
    wxArrayString view_choices;

private:
    void initialize_ui();
    void bind_events();
    void rebuild_view_choices();
    // Selects the entry of `filter` and publishes it, as the user's choice would.
    void choose(PhotoViewOptions filter);
    wxString grid_toggle_label() const;

    UIState& _ui_state;
};

}  // namespace orvanta
