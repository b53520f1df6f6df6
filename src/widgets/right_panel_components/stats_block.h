#pragma once
// The statistics block: five counts over the whole project — total, selected,
// rejected, reviewed (selected plus rejected) and pending. Read-only: it
// publishes nothing and recounts on "photo.status_changed" and
// "photo.list_updated".
//
// Captions are drawn in the theme's "fg" and values in its "grey", set after
// every theme walk. User-interface thread only; the references it is given
// outlive it.

#include <map>
#include <string>
#include <vector>

#include "widgets/right_panel_components/side_panel_block.h"

class wxStaticText;

namespace orvanta {

class PhotoManager;
class ProjectManager;

class StatsBlock : public SidePanelBlock {
public:
    StatsBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
               PhotoManager& photo_manager, Languages& languages);

    void update_stats();
    void apply_theme();
    void apply_language();

    // The statistic keys in display order, and their caption and value labels.
    const std::vector<std::string> stat_keys{"stats_total", "stats_selected", "stats_rejected", "stats_reviewed",
                                             "stats_pending"};
    std::map<std::string, wxStaticText*> labels;
    std::map<std::string, wxStaticText*> values;

private:
    void initialize_ui();
    void bind_events();

    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
};

}  // namespace orvanta
