/*
 * Shows the project's two folders as path labels, each beside the button that picks a new one. A
 * click runs outward only: the folder from the dialog is published as an event, and the label
 * keeps its old path until an event comes back and both folders are read from the project again.
 * Language changes take the same refresh, because the labels' fallback texts are translated. All
 * handlers use the controls directly, so these must be built before anything is bound, titled or
 * themed.
 */
#include "widgets/right_panel_components/directory_block.h"

#include <wx/sizer.h>

#include "config/languages.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"
#include "widgets/colour_button.h"
#include "widgets/path_label.h"

namespace orvanta {

DirectoryBlock::DirectoryBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                               Languages& languages, DialogService& dialogs)
    : SidePanelBlock(parent, app_config, languages), _project_manager(project_manager), _dialogs(dialogs) {
    // The controls come first: the three calls at the end dereference the buttons or labels, which
    // are null until initialize_ui() has run.
    initialize_ui();
    bind_events();
    apply_language();
    apply_theme();
    update_directory_labels();
}

void DirectoryBlock::initialize_ui() {
    wxStaticBoxSizer* frame_sizer = create_frame("directories");
    // Two columns filled row by row, so the order of the Add calls decides the places: button,
    // then its label. Only column 1 grows, which leaves spare width to the paths.
    auto* grid = new wxFlexGridSizer(2, 2, 5, 5);
    grid->AddGrowableCol(1, 1);

    source_btn = new ColourButton(frame_box(), wxID_ANY, text("source"), wxSize(-1, BUTTON_HEIGHT));
    dest_btn = new ColourButton(frame_box(), wxID_ANY, text("destination"), wxSize(-1, BUTTON_HEIGHT));
    source_label = new PathLabel(frame_box());
    dest_label = new PathLabel(frame_box());
    source_label->show_path(_project_manager.source_directory(), text("source_label"));
    dest_label->show_path(_project_manager.destination_directory(), text("destination_label"));

    grid->Add(source_btn, 0, wxEXPAND);
    grid->Add(source_label, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(dest_btn, 0, wxEXPAND);
    grid->Add(dest_label, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    frame_sizer->Add(grid, 1, wxEXPAND | wxALL, 5);
}

void DirectoryBlock::bind_events() {
    source_btn->Bind(wxEVT_BUTTON, &DirectoryBlock::on_set_source_clicked, this);
    dest_btn->Bind(wxEVT_BUTTON, &DirectoryBlock::on_set_destination_clicked, this);
    _subscriptions += AppEventSubscriptions::project_paths_changed([this](const NoPayload&) { update_directory_labels(); });
    _subscriptions += AppEventSubscriptions::ui_refresh([this](const NoPayload&) { update_directory_labels(); });
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    // The announced theme is handed on, so the walk uses it rather than the one in the settings.
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload& p) { apply_theme(p.theme); });
}

void DirectoryBlock::apply_theme(const std::optional<std::string>& theme) {
    theme_walk(theme);
    Refresh();
}

void DirectoryBlock::apply_language() {
    retitle_frame();
    source_btn->SetLabel(text("source"));
    dest_btn->SetLabel(text("destination"));
    update_directory_labels();
}

void DirectoryBlock::update_directory_labels() {
    source_label->show_path(_project_manager.source_directory(), text("source_label"));
    dest_label->show_path(_project_manager.destination_directory(), text("destination_label"));
    // The new texts may need other sizes, so the sizers are run again.
    Layout();
}

void DirectoryBlock::on_set_source_clicked(wxCommandEvent&) {
    // An empty result publishes nothing, and the project keeps its folder.
    if (const auto folder = _dialogs.choose_directory(this, _languages.get_text("choose_source_dir"))) {
        AppEvents::project_set_source({*folder});
    }
}

void DirectoryBlock::on_set_destination_clicked(wxCommandEvent&) {
    if (const auto folder = _dialogs.choose_directory(this, _languages.get_text("choose_dest_dir"))) {
        AppEvents::project_set_destination({*folder});
    }
}

}  // namespace orvanta
