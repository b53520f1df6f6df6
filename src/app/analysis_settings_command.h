#pragma once
// Tools, Analysis Settings: the dialog over the main window, and what Apply
// does with its limits.
//
// Applying stores the limits in the settings and writes the settings file at
// once (the next analysis run reads them from there), then decides the review
// marks again from the stored findings, without analysing anything, and puts
// them into the project's "review_required" in one change; "photo.status_changed"
// tells the views. User-interface thread only.

#include <string>

#include "analysis/findings.h"

class wxWindow;

namespace orvanta {

class AppConfigManager;
class Languages;
class ProjectManager;

// Shows the dialog modally over `parent` with the settings' limits; applies the
// chosen ones when the user applies them. Returns when the dialog is closed.
void show_analysis_settings(wxWindow* parent, AppConfigManager& settings, const Languages& languages,
                            ProjectManager& project, const FindingsStore& store);

// Returns how many photos are marked for review afterwards.
std::size_t apply_analysis_limits(const AnalysisLimits& limits, AppConfigManager& settings, ProjectManager& project,
                                  const FindingsStore& store);

}  // namespace orvanta
