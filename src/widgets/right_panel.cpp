/*
 * Builds the scrolling column and hands each block the shared objects it works with. The scrolled
 * window holds a single container panel, and that panel's sizer stacks the blocks. Afterwards the
 * panel only reacts to events: a theme change recolours the whole tree, and a language change
 * measures the column again.
 */
#include "widgets/right_panel.h"

#include <wx/sizer.h>

#include "model/app_config_manager.h"
#include "utils/theme.h"
#include "widgets/right_panel_components/action_block.h"
#include "widgets/right_panel_components/album_block.h"
#include "widgets/right_panel_components/directory_block.h"
#include "widgets/right_panel_components/stats_block.h"
#include "widgets/right_panel_components/status_block.h"
#include "widgets/right_panel_components/view_options_block.h"

namespace orvanta {

RightPanel::RightPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                       const AnalysisFindings& findings, PhotoManager& photo_manager, AlbumController& album_controller, Languages& languages,
                       UIState& ui_state, DialogService& dialogs)
    : wxScrolledWindow(parent, wxID_ANY),
      app_config(app_config),
      project_manager(project_manager),
      findings(findings),
      photo_manager(photo_manager),
      album_controller(album_controller),
      languages(languages),
      ui_state(ui_state),
      _dialogs(dialogs) {
    bind_events();
    // No block exists yet, so this first pass reaches only the panel itself.
    apply_theme();
    initialize_ui();
}

void RightPanel::bind_events() {
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload& p) { apply_theme(p.theme); });
}

void RightPanel::initialize_ui() {
    // A wxScrolledWindow with a zero scroll rate does not scroll, however tall its content is.
    SetScrollRate(SCROLL_STEP, SCROLL_STEP);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* container = new wxPanel(this, wxID_ANY);
    auto* column = new wxBoxSizer(wxVERTICAL);

    // The container is the parent of every block, so wxWidgets deletes them with it; the member
    // pointers must not be deleted.
    dir_block = new DirectoryBlock(container, app_config, project_manager, languages, _dialogs);
    actions = new ActionBlock(container, app_config, project_manager, photo_manager, languages, ui_state);
    status_block =
        new StatusBlock(container, app_config, project_manager, findings, photo_manager, languages, ui_state);
    view_options_block = new ViewOptionsBlock(container, app_config, languages, ui_state);
    stats_block = new StatsBlock(container, app_config, project_manager, photo_manager, languages);
    album_block = new AlbumBlock(container, app_config, project_manager, photo_manager, languages, _dialogs);
    // This order is the order on screen. The element type is spelled out because the pointers have
    // different classes.
    for (wxWindow* block : std::initializer_list<wxWindow*>{dir_block, actions, status_block, view_options_block,
                                                            stats_block, album_block}) {
        column->Add(block, 0, wxEXPAND | wxALL, BLOCK_BORDER);
    }

    container->SetSizer(column);
    sizer->Add(container, 1, wxEXPAND);
    SetSizer(sizer);

    // Subscribed after the blocks, so the column is measured again once every
    // block has taken its texts in the new language.
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { relayout(); });
}

void RightPanel::apply_theme(const std::optional<std::string>& theme) {
    // The qualified name reaches the free function, which the member of the same name hides.
    // Without a given theme the configured one applies.
    orvanta::apply_theme(this, theme.value_or(app_config.theme()));
}

void RightPanel::relayout() {
    Layout();
    // Takes the scrollable size from the sizer again, so the scroll range follows texts that grew
    // or shrank.
    FitInside();
}

}  // namespace orvanta
