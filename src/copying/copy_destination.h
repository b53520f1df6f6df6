#pragma once
// Where the copy puts each selected photo: destination / album folder / the
// photo's path below the source folder (or its file name alone when no source
// folder is set or the photo lies outside it).
//
// Pure functions on path strings; nothing here touches the disk. Paths are
// compared lexically after normalisation, by whole components and with letter
// case, as the photo paths of the scan are; links are not followed.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copying/copy_job.h"

namespace orvanta {

// An album's name and its photos in their stored order.
struct AlbumPhotos {
    std::string name;
    std::vector<std::string> photos;
};

// Whether `name` can be used as it is as the name of one folder: not empty, not
// "." or "..", and holding neither "/" nor a NUL.
bool usable_as_folder_name(const std::string& name);

// The folder name of each album, in the order given. A usable name is kept as it
// is; any other is replaced with a safe name ("/" and NUL become "_", an empty
// or all-dots name becomes underscores), numbered " (2)", " (3)", ... where it
// would meet another album's folder, so that no two albums of one copy share a
// folder. The albums keep their names in the project.
std::vector<std::string> album_folder_names(const std::vector<std::string>& album_names);

// The path of `path` relative to `folder` when it lies strictly below it (both
// normalised first); nothing otherwise, also when `folder` is empty. A path that
// merely begins with the folder's letters ("/photos-old" for "/photos") is not below it.
std::optional<std::string> path_below(const std::string& path, const std::string& folder);

// destination / album_folder / R, where R is the photo's path below
// `source_folder`, or its file name when `source_folder` is empty or the photo
// lies outside it. `album_folder` should come from album_folder_names.
std::string destination_path(const std::string& destination, const std::string& album_folder,
                             const std::string& photo_path, const std::string& source_folder);

// The RAW file that goes with a photo (a RAW+JPEG pair), or none.
using RawPartnerOf = std::function<std::optional<std::string>(const std::string& photo)>;

// The decision a photo's copy carries, from its album's name and its path.
using DecisionOf = std::function<XmpDecision(const std::string& album, const std::string& photo)>;

// The job list: album by album in the order given, each album's photos in their
// order, one job each, no two photos sharing a file (see
// give_each_photo_its_own_file). Photos are not checked for existence. A photo
// that `raw_partner` gives a RAW for is followed by a job for the RAW, copied
// beside it under the name the photo's copy got, with the RAW's ending; both
// jobs carry the pair, so that a number either gets at copy time is the
// other's too (copy_job.h). With
// `decision_of`, every job carries its photo's decision (the RAW its photo's).
std::vector<CopyJob> build_copy_jobs(const std::string& destination, const std::string& source_folder,
                                     const std::vector<AlbumPhotos>& albums, const RawPartnerOf& raw_partner = {},
                                     const DecisionOf& decision_of = {});

// Where the RAW of a pair goes: beside `photo_dest`, the photo's copy, with its
// stem and the RAW's own ending ("D/a/IMG_9 (2).jpg" and "x/IMG_9.CR2" give
// "D/a/IMG_9 (2).CR2").
std::string partner_destination(const std::string& photo_dest, const std::string& raw_path);

// `path` with " (number)" put before its extension: "a/IMG_9.jpg", 2 gives
// "a/IMG_9 (2).jpg".
std::string numbered_file_name(const std::string& path, int number);

// Where two different photos would be copied to one file (photos from two
// folders outside the source folder with one file name), the first in job order
// keeps the path and each later one gets the first free numbered name. A photo
// meeting itself (the same photo listed twice) keeps its path.
void give_each_photo_its_own_file(std::vector<CopyJob>& jobs);

// Whether `dest`, once normalised, names a file strictly inside `destination`.
// A job whose path does not is refused before anything is written.
bool lies_inside_destination(const std::string& dest, const std::string& destination);

}  // namespace orvanta
