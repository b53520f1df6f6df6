/*
 * Counts the project's photos by decision and shows five captioned numbers. One list of keys
 * drives everything: it gives the order of the cells, the caption texts and the entries of the two
 * label maps, which the later updates look up by key. Events trigger a full recount instead of
 * adjusting single numbers, so no count can drift from the lists.
 */
#include "widgets/right_panel_components/stats_block.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/project_manager.h"

namespace orvanta {

StatsBlock::StatsBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                       PhotoManager& photo_manager, Languages& languages)
    : SidePanelBlock(parent, app_config, languages), _project_manager(project_manager), _photo_manager(photo_manager) {
    initialize_ui();
    bind_events();
    apply_language();
    apply_theme();
    update_stats();
}

void StatsBlock::initialize_ui() {
    wxStaticBoxSizer* frame_sizer = create_frame("stats_title");
    // Two rows of three cells, filled row by row; the five statistics leave the last cell empty.
    auto* grid = new wxGridSizer(2, 3, 4, 8);
    for (const std::string& key : stat_keys) {
        auto* caption = new wxStaticText(frame_box(), wxID_ANY, text(key));
        auto* value = new wxStaticText(frame_box(), wxID_ANY, "0");
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(caption, 0, wxALIGN_CENTER_HORIZONTAL);
        cell->Add(value, 0, wxALIGN_CENTER_HORIZONTAL);
        grid->Add(cell, 0, wxEXPAND);
        // Every key gets an entry in both maps here. The at() calls elsewhere rely on it and throw
        // std::out_of_range for a key that is not in stat_keys.
        labels[key] = caption;
        values[key] = value;
    }
    frame_sizer->Add(grid, 0, wxEXPAND | wxALL, 2);
}

void StatsBlock::bind_events() {
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    // The payload is not used: theme_walk() reads the theme from the settings, which must
    // therefore hold the new one when this event arrives.
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
    _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { update_stats(); });
    _subscriptions += AppEventSubscriptions::photo_list_updated([this](const NoPayload&) { update_stats(); });
}

void StatsBlock::update_stats() {
    // From the project's lists as they stand: photos kept in an album or the
    // rejected list that the current scan did not find still count.
    const std::size_t selected = _project_manager.all_selected_photos().size();
    const std::size_t rejected = _project_manager.rejected_photos().size();
    // With 12 selected and 3 rejected, reviewed is 15. The map's own order does not matter, as
    // each count finds its label by key, but each key must also stand in stat_keys.
    const std::map<std::string, std::size_t> counts = {
        {"stats_total", static_cast<std::size_t>(_photo_manager.n_photos())},
        {"stats_selected", selected},
        {"stats_rejected", rejected},
        {"stats_reviewed", selected + rejected},
        {"stats_pending", _project_manager.count_pending(_photo_manager.all_photos_index())},
    };
    for (const auto& [key, count] : counts) values.at(key)->SetLabelText(std::to_string(count));
    // A number may gain or lose digits, so the centred cells are laid out again.
    Layout();
}

void StatsBlock::apply_theme() {
    const ThemeSettings& theme = theme_walk();
    // After the walk, so that these colours are the ones that stay.
    for (const std::string& key : stat_keys) {
        labels.at(key)->SetForegroundColour(theme.at("fg"));
        values.at(key)->SetForegroundColour(theme.at("grey"));
    }
    Refresh();
}

void StatsBlock::apply_language() {
    retitle_frame();
    for (const std::string& key : stat_keys) labels.at(key)->SetLabelText(text(key));
    Layout();
}

}  // namespace orvanta
