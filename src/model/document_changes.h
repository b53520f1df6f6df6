#pragma once
// The changes the project document goes through, as plain functions on the
// document's data. The project manager makes each change on its document and
// hands the same change, as a DocumentChange, to whoever keeps a copy (the
// continuous saving repeats it on the copy it writes), so that both stay equal
// without the document being copied. A change depends only on the data it is
// given and on the values it holds, never on the disk or the clock; any thread
// may make it on data it owns.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "model/project_data.h"

namespace orvanta {

// Makes one change on a document; returns whether anything changed.
using DocumentChange = std::function<bool(ProjectData&)>;

// Moves the photos to the end of the album (each once, at its last mention),
// out of every other album, "rejected" and "review_required". False, changing
// nothing, when there is no such album.
bool select_into_album(ProjectData& data, const std::string& album, const PhotoList& photos);
// Takes the photos out of every album and "review_required" and appends each to
// "rejected" unless it is there already, in the given order.
bool reject_photos(ProjectData& data, const PhotoList& photos);
// Each given photo takes away one occurrence from the album.
bool remove_from_album(ProjectData& data, const std::string& album, const PhotoList& photos);
// Takes the first occurrence of the photo out of every album.
bool remove_from_all_albums(ProjectData& data, const std::string& photo);
// Takes the photos out of every list and album, "analyzed_photos" included.
bool forget_photos(ProjectData& data, const PhotoList& photos);

// What a part of an analysis run stores at once: the photos it marks, the
// photos analysed again that no longer earn a mark, and every photo whose check
// ended (in the order they finished). Each list names a photo at most once, as a
// run checks each photo once: storing costs no look-up within the batch.
struct AnalysisBatch {
    PhotoList marked;
    PhotoList unmarked;
    PhotoList analysed;
};
// Adds the marked photos to "review_required" and takes the unmarked ones out of
// it, then adds the analysed photos to "analyzed_photos": each photo once, one
// already listed keeping its place. Linear in the lists and the batch.
bool store_analysis_batch(ProjectData& data, const AnalysisBatch& batch);

bool add_album(ProjectData& data, const std::string& name);
bool remove_album(ProjectData& data, const std::string& name);
// The album at a position of the album order (clamped), unless its name is taken.
bool insert_album(ProjectData& data, std::size_t index, const Album& album);
bool move_album(ProjectData& data, const std::string& name, std::size_t index);
// The album under a new name, last in the album order; false when the old name
// names no album or the new one is taken.
bool rename_album(ProjectData& data, const std::string& old_name, const std::string& new_name);

// Whether the known key holds photos: one of the three photo lists, or the albums.
bool holds_photos(const std::string& key);

// The list of that name: one of the three known photo lists, or a list under an
// unknown key (made when missing). Whether `item` can go there: false for a
// known key that is not a list, or an unknown key holding something else.
bool accepts_items(const ProjectData& data, const std::string& list_name);
// Appends `item` unless it is there already.
bool add_to_named_list(ProjectData& data, const std::string& list_name, const std::string& item);
// Removes the first occurrence of `item`.
bool remove_from_named_list(ProjectData& data, const std::string& list_name, const std::string& item);

}  // namespace orvanta
