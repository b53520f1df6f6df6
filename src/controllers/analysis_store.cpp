#include "controllers/analysis_store.h"

#include "model/document_changes.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"

namespace orvanta {

PhotoList store_analysis_results(ProjectManager& project, AnalysisFindings& findings, const AnalysisLimits& limits,
                                 const AnalysisResults& results) {
    if (results.empty()) return {};
    std::vector<std::pair<std::string, PhotoFindings>> found;
    found.reserve(results.size());
    for (const auto& [photo, photo_findings] : results) {
        if (photo_findings) found.emplace_back(photo, *photo_findings);
    }
    // The findings go to disk first: a photo the saved project lists as
    // analysed is not checked again.
    findings.put(found);
    AnalysisBatch batch;
    for (const auto& [photo, photo_findings] : found) {
        (review_reasons(photo_findings, limits).any() ? batch.marked : batch.unmarked).push_back(photo);
    }
    batch.analysed.reserve(results.size());
    for (const auto& [photo, photo_findings] : results) batch.analysed.push_back(photo);
    PhotoList marked = batch.marked;
    project.store_analysis(std::move(batch));
    return marked;
}

}  // namespace orvanta
