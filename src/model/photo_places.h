#pragma once
// Where photos stand in a project document, kept so that they can be put back
// exactly: for every list and album holding one of them, the positions they had.
// Undo uses it to take back a decision, a batch, an album's photos or a clean-up
// without copying the document. Plain functions on values; any thread may call
// them on data it owns.

#include <cstddef>
#include <string>
#include <vector>

#include "model/project_data.h"

namespace orvanta {

// The lists of a document that a photo can stand in.
enum class PhotoListKind { rejected, review_required, analyzed, album };

struct PhotoPlace {
    PhotoListKind kind = PhotoListKind::rejected;
    std::string album;  // for PhotoListKind::album
    std::size_t index = 0;
    std::string photo;
};

struct PhotoPlaces {
    PhotoList photos;
    // Whether "analyzed_photos" is part of it; decisions leave that list alone.
    bool with_analysis = false;
    // Per list in document order, ascending positions.
    std::vector<PhotoPlace> places;
};

// Membership in a set of photos, as cheap for one photo as for thousands: a few
// photos are compared directly, more are hashed.
class PhotoMatcher {
public:
    explicit PhotoMatcher(const PhotoList& photos);
    bool operator()(const std::string& photo) const;

private:
    static constexpr std::size_t DIRECT_LIMIT = 8;
    const PhotoList& _photos;
    PhotoIndex _index;
};

// The places of `photos` in `data`.
PhotoPlaces find_places(const ProjectData& data, const PhotoList& photos, bool with_analysis);

// Takes the photos out of every list the places cover and puts them back at their
// positions (clamped to the list). A place in an album that no longer exists is
// skipped. Returns how many places were filled.
std::size_t put_back(ProjectData& data, const PhotoPlaces& places);

// Takes every occurrence of the matched photos out of `list`; returns how many.
std::size_t erase_matching(PhotoList& list, const PhotoMatcher& matches);

}  // namespace orvanta
