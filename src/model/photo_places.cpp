/*
 * Remembers where given photos stand in a document's lists and later rebuilds those positions.
 * find_places walks the lists through for_each_list and records one place per occurrence; put_back
 * walks the same lists to take the photos out, then inserts the recorded places one by one. Both
 * test membership with a PhotoMatcher. The recorded indexes are right only in the recorded order,
 * so the places must not be reordered in between.
 */
#include "model/photo_places.h"

#include <algorithm>

namespace orvanta {
namespace {

// The document's lists that `places` covers, each with its kind and album name.
template <typename Data, typename Visit>
void for_each_list(Data& data, bool with_analysis, Visit visit) {
    visit(PhotoListKind::rejected, std::string(), data.rejected);
    visit(PhotoListKind::review_required, std::string(), data.review_required);
    if (with_analysis) visit(PhotoListKind::analyzed, std::string(), data.analyzed_photos);
    for (auto& album : data.albums) visit(PhotoListKind::album, album.name, album.photos);
}

PhotoList* list_of(ProjectData& data, const PhotoPlace& place) {
    switch (place.kind) {
    case PhotoListKind::rejected:
        return &data.rejected;
    case PhotoListKind::review_required:
        return &data.review_required;
    case PhotoListKind::analyzed:
        return &data.analyzed_photos;
    case PhotoListKind::album:
        break;
    }
    const auto album = std::find_if(data.albums.begin(), data.albums.end(),
                                    [&place](const Album& candidate) { return candidate.name == place.album; });
    return album == data.albums.end() ? nullptr : &album->photos;
}

}  // namespace

// Keeps a reference to `photos`: the list must outlive the matcher and keep its size, because the
// index is built only here while the call operator chooses direct or hashed lookup by the current
// size.
PhotoMatcher::PhotoMatcher(const PhotoList& photos) : _photos(photos) {
    if (photos.size() > DIRECT_LIMIT) _index = PhotoIndex(photos.begin(), photos.end());
}

bool PhotoMatcher::operator()(const std::string& photo) const {
    if (_photos.size() > DIRECT_LIMIT) return _index.count(photo) != 0;
    return std::find(_photos.begin(), _photos.end(), photo) != _photos.end();
}

std::size_t erase_matching(PhotoList& list, const PhotoMatcher& matches) {
    // Wrapped in a reference because the algorithm takes its predicate by value, which would copy
    // the hash index.
    return std::erase_if(list, std::cref(matches));
}

PhotoPlaces find_places(const ProjectData& data, const PhotoList& photos, bool with_analysis) {
    PhotoPlaces found{photos, with_analysis, {}};
    const PhotoMatcher matches(found.photos);
    for_each_list(data, with_analysis, [&](PhotoListKind kind, const std::string& album, const PhotoList& list) {
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (matches(list[index])) found.places.push_back({kind, album, index, list[index]});
        }
    });
    return found;
}

std::size_t put_back(ProjectData& data, const PhotoPlaces& places) {
    const PhotoMatcher matches(places.photos);
    for_each_list(data, places.with_analysis,
                  [&](PhotoListKind, const std::string&, PhotoList& list) { erase_matching(list, matches); });
    // Ascending positions per list: each insertion lands where it stood, given
    // that the ones before it in the same list are back already.
    std::size_t filled = 0;
    for (const PhotoPlace& place : places.places) {
        PhotoList* list = list_of(data, place);
        if (!list) continue;
        // With [a, b, c, b], b is recorded at 1 and 3; the stripped [a, c] becomes [a, b, c], then
        // [a, b, c, b]. In a list that is shorter by now, the photo goes to the end.
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(std::min(place.index, list->size())), place.photo);
        ++filled;
    }
    return filled;
}

}  // namespace orvanta
