/*
 * Carries the limits chosen in the dialog into the settings, the settings file and the project's
 * marks. The order matters: the views are told last, when the new limits and marks are both in
 * place.
 */
#include "app/analysis_settings_command.h"

#include <sstream>

#include "analysis/review_marks.h"
#include "events.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "ui/analysis_settings_dialog.h"
#include "utils/logger.h"

namespace orvanta {

void show_analysis_settings(wxWindow* parent, AppConfigManager& settings, const Languages& languages,
                            ProjectManager& project, const FindingsStore& store) {
    AnalysisSettingsDialog dialog(parent, languages, settings.theme(), store, settings.analysis_limits());
    // Closing the dialog in another way leaves settings and marks untouched.
    if (dialog.ShowModal() != wxID_OK) return;
    apply_analysis_limits(dialog.limits(), settings, project, store);
}

std::size_t apply_analysis_limits(const AnalysisLimits& limits, AppConfigManager& settings, ProjectManager& project,
                                  const FindingsStore& store) {
    settings.set_analysis_limits(limits);
    // Written now rather than at closing, so that a crash does not lose them.
    if (!settings.save_config()) log().warn("Could not write the analysis limits to " + settings.config_path());

    // Reached even when the settings file could not be written: the marks then still follow the
    // new limits.
    const PhotoList marks = review_marks_under(project.review_required_photos(), store, limits);
    // The comparison includes the order; an identical list causes no change to the project.
    if (marks != project.review_required_photos()) project.set("review_required", marks);

    std::ostringstream line;
    line << "Analysis limits applied: blur " << limits.blur << ", eyes " << limits.eye << "; " << marks.size()
         << " photos flagged.";
    log().info(line.str());
    AppEvents::photo_status_changed();
    return marks.size();
}

}  // namespace orvanta
