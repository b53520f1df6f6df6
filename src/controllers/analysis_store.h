#pragma once
// Stores a part of an analysis run's results: each photo's findings into the
// project's findings, then the marks and the analysed photos into the project
// as one change, linear in the project's lists and in the results. A photo is
// marked when `limits` flag its findings; a photo analysed again that no longer
// earns its mark loses it. User-interface thread only (it changes the project).

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/findings.h"
#include "events.h"

namespace orvanta {

class AnalysisFindings;
class ProjectManager;

// Photos whose check ended normally, in the order they finished, each with
// its findings (none for a file that cannot be read).
using AnalysisResults = std::vector<std::pair<std::string, std::optional<PhotoFindings>>>;

// Returns the photos it marked, in the order of `results`, which it takes apart.
PhotoList store_analysis_results(ProjectManager& project, AnalysisFindings& findings,
                                 const AnalysisLimits& limits, AnalysisResults results);

}  // namespace orvanta
