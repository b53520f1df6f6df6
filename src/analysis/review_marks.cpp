/*
 * Builds the new marks in two passes, first over the current list and then over the store, with
 * one shared set so that a photo met in both enters once, at its earlier place.
 */
#include "analysis/review_marks.h"

#include <unordered_set>

namespace orvanta {

PhotoList review_marks_under(const PhotoList& review_required, const FindingsStore& store,
                             const AnalysisLimits& limits) {
    PhotoList marks;
    std::unordered_set<std::string> marked;
    auto mark = [&](const std::string& photo) {
        if (marked.insert(photo).second) marks.push_back(photo);
    };
    for (const std::string& photo : review_required) {
        const PhotoFindings* findings = store.find(photo);
        if (findings == nullptr || review_reasons(*findings, limits).any()) mark(photo);
    }
    for (const std::string& photo : store.flagged(limits)) mark(photo);
    return marks;
}

}  // namespace orvanta
