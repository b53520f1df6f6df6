/*
 * Sorts finished checks into marked, unmarked and analysed photos, hands the findings over, and
 * only then changes the project.
 */
#include "controllers/analysis_store.h"

#include "model/document_changes.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"

namespace orvanta {

PhotoList store_analysis_results(ProjectManager& project, AnalysisFindings& findings,
                                 const AnalysisLimits& limits, AnalysisResults results) {
    if (results.empty()) return {};
    AnalysisBatch batch;
    batch.analysed.reserve(results.size());
    std::vector<std::pair<std::string, PhotoFindings>> found;
    found.reserve(results.size());
    for (auto& [photo, photo_findings] : results) {
        // A photo without findings is still listed as analysed, but neither gains nor loses a
        // mark.
        if (photo_findings) {
            (review_reasons(*photo_findings, limits).any() ? batch.marked : batch.unmarked).push_back(photo);
            found.emplace_back(photo, std::move(*photo_findings));
        }
        batch.analysed.push_back(std::move(photo));
    }
    // The findings go to disk first: a photo the saved project lists as
    // analysed is not checked again.
    findings.put(std::move(found));
    // Copied because the batch is moved away next, while the caller still needs the list.
    PhotoList marked = batch.marked;
    project.store_analysis(std::move(batch));
    return marked;
}

}  // namespace orvanta
