/*
 * Copies the project's two lists into hash sets on the first lookup after an invalidation; later
 * lookups only probe those sets.
 */
#include "widgets/photo_status_index.h"

#include "model/project_manager.h"

namespace orvanta {

void PhotoStatusIndex::build() {
    _rejected = {_project.rejected_photos().begin(), _project.rejected_photos().end()};
    _flagged = {_project.review_required_photos().begin(), _project.review_required_photos().end()};
    // Until invalidate() clears it, lookups reuse the sets.
    _valid = true;
}

const char* PhotoStatusIndex::colour_key(const std::string& photo) {
    if (!_valid) build();
    if (_project.is_selected(photo)) return "green";
    if (_rejected.contains(photo)) return "red";
    if (_flagged.contains(photo)) return "amber";
    return "bg";
}

}  // namespace orvanta
