#pragma once
// The recompute of the shown photos, split in two so that the slow half can run on
// a worker: filter_input() copies what the filter needs from the project document
// (user-interface thread, the document has no lock), filter_photos() derives the
// shown list from that copy alone (any thread).

#include <string>
#include <unordered_set>

#include "events.h"
#include "model/state/ui_state.h"

namespace orvanta {

class ProjectManager;

struct FilterInput {
    PhotoViewOptions filter = PhotoViewOptions::ALL;
    // The list the filter draws from: the scan for ALL and PENDING, the document's
    // own list (not intersected with the scan) for the others.
    PhotoList photos;
    // PENDING only: every photo that is selected, rejected or flagged.
    std::unordered_set<std::string> not_pending;
};

FilterInput filter_input(const ProjectManager& project, PhotoViewOptions filter, const PhotoList& all_photos);

// Logs "Updating viewable photos. Filter: ..." and returns the shown photos.
PhotoList filter_photos(FilterInput input);

}  // namespace orvanta
