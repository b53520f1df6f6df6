/*
 * Works out which photos a filter shows, in two steps: the first copies lists out of the project,
 * the second needs nothing but that copy, so it can run while the project changes.
 */
#include "controllers/photo_filter.h"

#include "model/project_manager.h"
#include "utils/logger.h"

namespace orvanta {

FilterInput filter_input(const ProjectManager& project, PhotoViewOptions filter,
                         const PhotoList& all_photos) {
    FilterInput input;
    input.filter = filter;
    switch (filter) {
        case PhotoViewOptions::ALL:
            input.photos = all_photos;
            break;
        case PhotoViewOptions::SELECTED:
            input.photos = project.active_album_photos();
            break;
        case PhotoViewOptions::REJECTED:
            input.photos = project.rejected_photos();
            break;
        case PhotoViewOptions::REVIEW_REQUIRED:
            input.photos = project.review_required_photos();
            break;
        // With photos a, b, c, d where b is in an album and d is rejected, not_pending holds b and
        // d, and filter_photos() leaves a and c in scan order.
        case PhotoViewOptions::PENDING: {
            input.photos = all_photos;
            input.not_pending = project.all_selected_photos();
            input.not_pending.insert(project.rejected_photos().begin(), project.rejected_photos().end());
            input.not_pending.insert(project.review_required_photos().begin(),
                                     project.review_required_photos().end());
            break;
        }
    }
    return input;
}

PhotoList filter_photos(FilterInput input) {
    log().info("Updating viewable photos. Filter: " + std::string(to_string(input.filter)));
    // The other filters were fully answered by the copy, so their list passes through as it is.
    if (input.filter != PhotoViewOptions::PENDING) return std::move(input.photos);
    PhotoList pending;
    for (const auto& photo : input.photos) {
        if (!input.not_pending.count(photo)) pending.push_back(photo);
    }
    return pending;
}

}  // namespace orvanta
