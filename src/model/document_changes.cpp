/*
 * Edits the photo lists and albums of a project document in place, with no state beyond the data
 * passed in, so the same calls on an equal copy give an equal result. Changes that move photos
 * first take them out of the places they must leave and then append them to the new one; a missing
 * or taken album name is found out before anything is touched. Batches are turned into sets or
 * matchers first, so that a list need not be walked again for every photo. Named lists are either
 * members of the document or JSON arrays under unknown keys.
 */
#include "model/document_changes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/photo_places.h"

namespace orvanta {
namespace {

Album* find_album(ProjectData& data, const std::string& name) {
    const auto it = std::find_if(data.albums.begin(), data.albums.end(),
                                 [&name](const Album& album) { return album.name == name; });
    // The pointer leads into data.albums, so it holds only until an album is added, removed or
    // moved.
    return it == data.albums.end() ? nullptr : &*it;
}

// The three known photo lists by key.
PhotoList ProjectData::* known_list_member(const std::string& list_name) {
    if (list_name == "rejected") return &ProjectData::rejected;
    if (list_name == "review_required") return &ProjectData::review_required;
    if (list_name == "analyzed_photos") return &ProjectData::analyzed_photos;
    return nullptr;
}

// One of the three known photo lists, or none.
template <typename Data>
auto* known_list(Data& data, const std::string& list_name) {
    const auto member = known_list_member(list_name);
    // A const document gives a pointer to a const list, so the same helper serves accepts_items
    // and the functions that change a list.
    return member ? &(data.*member) : nullptr;
}

// The photos in order, each once, at the place of its last mention: what
// handling them one after another would leave at the end of a list.
PhotoList last_mentions(const PhotoList& photos) {
    std::unordered_set<std::string> seen;
    PhotoList result;
    // Walking backwards makes the last mention the one whose insert succeeds; the result is then
    // turned round. The photos a, b, a give b, a.
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
        if (seen.insert(*it).second) result.push_back(*it);
    }
    std::reverse(result.begin(), result.end());
    return result;
}

// The photos in order, each once, at the place of its first mention.
PhotoList first_mentions(const PhotoList& photos) {
    // Fewer than two photos cannot repeat, so no index is built for them.
    if (photos.size() < 2) return photos;
    PhotoIndex seen;
    PhotoList result;
    for (const auto& photo : photos) {
        if (seen.insert(photo).second) result.push_back(photo);
    }
    return result;
}

// Takes the photos out of every album, "review_required" and, unless kept,
// "rejected".
void remove_everywhere(ProjectData& data, const PhotoList& photos, bool keep_rejected) {
    const PhotoMatcher matches(photos);
    if (!keep_rejected) erase_matching(data.rejected, matches);
    erase_matching(data.review_required, matches);
    for (auto& album : data.albums) erase_matching(album.photos, matches);
}

PhotoIndex index_of(const PhotoList& photos) {
    PhotoIndex index;
    index.reserve(photos.size());
    for (const auto& photo : photos) index.insert(photo);
    return index;
}

// Appends the photos that `list` lacks, in order; `present` holds those of
// them that it has already. The batch names each photo once.
bool append_absent(PhotoList& list, const PhotoList& photos, const PhotoIndex& present) {
    const std::size_t before = list.size();
    // Taking the smaller size keeps the unsigned subtraction from wrapping below zero. A list of 5
    // and a batch of 3 with 1 already present reserve room for 7.
    list.reserve(before + photos.size() - std::min(present.size(), photos.size()));
    for (const auto& photo : photos) {
        if (!present.contains(photo)) list.push_back(photo);
    }
    return list.size() != before;
}

std::ptrdiff_t clamped(std::size_t index, std::size_t size) {
    // An index past the end becomes the size, which means inserting at the end: with 3 albums, 9
    // becomes 3.
    return static_cast<std::ptrdiff_t>(std::min(index, size));
}

}  // namespace

bool select_into_album(ProjectData& data, const std::string& album, const PhotoList& photos) {
    // Checked before the removal, which would otherwise take the photos out of their lists with no
    // album to put them in.
    if (!find_album(data, album)) return false;
    // This clears them from the target album too, so a photo already there moves to its end
    // instead of appearing twice. The photos are read again afterwards, so they must not be one of
    // the lists of data itself.
    remove_everywhere(data, photos, false);
    PhotoList& target = find_album(data, album)->photos;
    for (auto& photo : last_mentions(photos)) target.push_back(std::move(photo));
    return true;
}

bool reject_photos(ProjectData& data, const PhotoList& photos) {
    // "rejected" is left alone here, so photos rejected earlier keep their place in it.
    remove_everywhere(data, photos, true);
    // Only the batch's own photos are looked up among the rejected ones.
    const PhotoList fresh = first_mentions(photos);
    const PhotoMatcher in_batch(fresh);
    // Holds copies of the names, which stay valid while the loop below makes data.rejected grow.
    std::unordered_set<std::string> already;
    for (const auto& photo : data.rejected) {
        if (in_batch(photo)) already.insert(photo);
    }
    for (const auto& photo : fresh) {
        if (!already.count(photo)) data.rejected.push_back(photo);
    }
    return true;
}

bool remove_from_album(ProjectData& data, const std::string& album, const PhotoList& photos) {
    Album* found = find_album(data, album);
    if (!found) return false;
    if (photos.size() == 1) return erase_first(found->photos, photos.front());
    // Counts how many occurrences each photo may still take away. With a, b, a, a in the album and
    // a given twice, the first two a go and b, a remain.
    std::unordered_map<std::string, std::size_t> to_remove;
    for (const auto& photo : photos) ++to_remove[photo];
    // The map is captured by reference, so the counts are shared even if the algorithm copies the
    // predicate.
    const auto removed = std::erase_if(found->photos, [&to_remove](const std::string& photo) {
        const auto it = to_remove.find(photo);
        if (it == to_remove.end() || it->second == 0) return false;
        --it->second;
        return true;
    });
    return removed > 0;
}

bool remove_from_all_albums(ProjectData& data, const std::string& photo) {
    for (auto& album : data.albums) erase_first(album.photos, photo);
    return true;
}

bool forget_photos(ProjectData& data, const PhotoList& photos) {
    const PhotoMatcher matches(photos);
    std::size_t removed = erase_matching(data.rejected, matches);
    removed += erase_matching(data.review_required, matches);
    removed += erase_matching(data.analyzed_photos, matches);
    for (auto& album : data.albums) removed += erase_matching(album.photos, matches);
    return removed > 0;
}

bool store_analysis_batch(ProjectData& data, const AnalysisBatch& batch) {
    bool changed = false;
    // Views into the batch's own strings, which the changes below leave alone.
    // The batch is indexed only to be looked up from a list that holds photos.
    PhotoIndex already_marked;
    // When the list is empty there is nothing to unmark or to find again, and append_absent then
    // adds the whole of batch.marked.
    if (!data.review_required.empty() && (!batch.marked.empty() || !batch.unmarked.empty())) {
        const PhotoIndex marked = index_of(batch.marked);
        const PhotoIndex unmarked = index_of(batch.unmarked);
        // With a, b, c in the list, b and d marked and a unmarked, this walk drops a and notes b,
        // and the append below adds d, which leaves b, c, d.
        changed = std::erase_if(data.review_required, [&](const std::string& photo) {
                      if (const auto it = marked.find(photo); it != marked.end()) {
                          // The batch's string goes in, not the one from the list: erase_if shifts
                          // the list's strings while it runs, and a view of one of them could end
                          // up naming another photo.
                          already_marked.insert(*it);
                          return false;
                      }
                      return unmarked.contains(photo);
                  }) > 0;
    }
    // The |= evaluates its right side even when changed is already true; a short-circuiting ||
    // would skip the append.
    changed |= append_absent(data.review_required, batch.marked, already_marked);

    PhotoIndex already_analysed;
    if (!data.analyzed_photos.empty() && !batch.analysed.empty()) {
        const PhotoIndex analysed = index_of(batch.analysed);
        for (const auto& photo : data.analyzed_photos) {
            if (const auto it = analysed.find(photo); it != analysed.end()) already_analysed.insert(*it);
        }
    }
    changed |= append_absent(data.analyzed_photos, batch.analysed, already_analysed);
    return changed;
}

bool add_album(ProjectData& data, const std::string& name) {
    if (find_album(data, name)) return false;
    data.albums.push_back(Album{name, {}});
    return true;
}

bool remove_album(ProjectData& data, const std::string& name) {
    return std::erase_if(data.albums, [&name](const Album& album) { return album.name == name; }) > 0;
}

bool insert_album(ProjectData& data, std::size_t index, const Album& album) {
    if (find_album(data, album.name)) return false;
    data.albums.insert(data.albums.begin() + clamped(index, data.albums.size()), album);
    return true;
}

bool move_album(ProjectData& data, const std::string& name, std::size_t index) {
    Album* found = find_album(data, name);
    if (!found) return false;
    Album album = std::move(*found);
    // The moved-from album still holds its slot, so the pointer difference gives its position. The
    // target index counts in the order without it: moving A to 1 in A, B, C gives B, A, C.
    data.albums.erase(data.albums.begin() + (found - data.albums.data()));
    data.albums.insert(data.albums.begin() + clamped(index, data.albums.size()), std::move(album));
    return true;
}

bool rename_album(ProjectData& data, const std::string& old_name, const std::string& new_name) {
    // Renaming an album to its own name ends here as well, since the album itself holds that name.
    if (find_album(data, new_name)) return false;
    Album* album = find_album(data, old_name);
    if (!album) return false;
    // The photos are moved out before remove_album, after which the album pointer is no longer
    // valid.
    Album renamed{new_name, std::move(album->photos)};
    remove_album(data, old_name);
    data.albums.push_back(std::move(renamed));
    return true;
}

bool holds_photos(const std::string& key) { return key == "albums" || known_list_member(key) != nullptr; }

bool accepts_items(const ProjectData& data, const std::string& list_name) {
    if (known_list(data, list_name)) return true;
    if (project_key_value(data, list_name)) return false;
    const auto it = data.unknown_keys.find(list_name);
    // A null under an unknown key counts as an empty list; add_to_named_list turns it into an
    // array.
    return it == data.unknown_keys.end() || it->is_null() || it->is_array();
}

bool add_to_named_list(ProjectData& data, const std::string& list_name, const std::string& item) {
    if (PhotoList* list = known_list(data, list_name)) {
        if (std::find(list->begin(), list->end(), item) != list->end()) return false;
        list->push_back(item);
        return true;
    }
    // Asked before the subscript below, which creates a missing key with null: a refused name thus
    // leaves no entry behind.
    if (!accepts_items(data, list_name)) return false;
    OrderedJson& list = data.unknown_keys[list_name];
    if (list.is_null()) list = OrderedJson::array();
    if (std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

bool remove_from_named_list(ProjectData& data, const std::string& list_name, const std::string& item) {
    if (PhotoList* list = known_list(data, list_name)) return erase_first(*list, item);
    const auto it = data.unknown_keys.find(list_name);
    if (it == data.unknown_keys.end() || !it->is_array()) return false;
    const auto at = std::find(it->begin(), it->end(), item);
    if (at == it->end()) return false;
    // The array stays under its key even when this was its last item.
    it->erase(at);
    return true;
}

}  // namespace orvanta
