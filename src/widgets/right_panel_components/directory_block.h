#pragma once
// The first block of the side panel: the project's source and destination
// folders, and the two buttons that choose them.
//
// The block never changes the project: a chosen folder is published
// ("project.set_source", "project.set_destination"); the main window stores it
// and answers with "project.paths_changed", on which the labels change. It also
// refreshes on "ui.refresh" (a project was loaded). Folder choosers go through
// the DialogService. User-interface thread only; the references it is given
// outlive it.

#include <optional>
#include <string>

#include "widgets/right_panel_components/side_panel_block.h"

class wxCommandEvent;

namespace orvanta {

class ColourButton;
class DialogService;
class PathLabel;
class ProjectManager;

class DirectoryBlock : public SidePanelBlock {
public:
    DirectoryBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                   Languages& languages, DialogService& dialogs);

    void apply_theme(const std::optional<std::string>& theme = std::nullopt);
    void apply_language();
    // Shows the project's folders, or the "not set" texts for missing ones.
    void update_directory_labels();

    void on_set_source_clicked(wxCommandEvent& event);
    void on_set_destination_clicked(wxCommandEvent& event);

    ColourButton* source_btn = nullptr;
    ColourButton* dest_btn = nullptr;
    PathLabel* source_label = nullptr;
    PathLabel* dest_label = nullptr;

    static constexpr int BUTTON_HEIGHT = 28;

private:
    void initialize_ui();
    void bind_events();

    ProjectManager& _project_manager;
    DialogService& _dialogs;
};

}  // namespace orvanta
