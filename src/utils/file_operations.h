#pragma once
// Finding the photos below a source folder.
//
// A plain function on its argument: it runs on a background thread (the scan),
// touches nothing but the file system and the log, and may run on several
// threads at once.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

struct PhotoScan {
    std::vector<std::string> photos;      // sorted by code point of the whole path
    std::size_t folders_with_photos = 0;  // folders holding at least one photo
};

// Walks the tree below `source_dir` top-down. Links to folders are not followed,
// folders that cannot be listed are skipped, and every non-folder whose name
// has a photo ending (has_photo_extension) is a photo (the content is not
// looked at). Photo paths are the folder path joined to the name with "/", built
// from `source_dir` as given. Logs "Searching for photos in ..." and "Found N
// photos in M folders."; a path that is empty or names nothing gives an empty
// scan without a log line. When `should_stop` is given, it is asked before each
// directory entry is looked at; once it says true, the walk ends there with an
// empty scan and without the second line, however large the folder.
using ScanStop = std::function<bool()>;
PhotoScan scan_photos(const std::string& source_dir, const ScanStop& should_stop = {});

// The sorted photo paths of scan_photos.
std::vector<std::string> find_photos(const std::string& source_dir, const ScanStop& should_stop = {});

// The folder of a photo relative to the source folder: the directory part of the
// photo's path below `source_dir`, empty for a photo directly in it. A photo that
// does not lie below `source_dir` (a list may hold photos of an earlier source)
// gives its whole directory part, so that it never shares a folder with a photo
// below the source.
std::string photo_folder(const std::string& photo_path, const std::string& source_dir);

// The photos of `photos` whose photo_folder is `folder`, in their order.
std::vector<std::string> photos_in_folder(const std::vector<std::string>& photos, const std::string& folder,
                                          const std::string& source_dir);

// Whether a file name counts as a photo by its ending, whatever its case: ".jpg",
// ".jpeg", ".png", ".heic", ".heif", ".avif", ".webp", ".tif", ".tiff" (read by
// libvips) or a RAW ending.
bool has_photo_extension(std::string_view name);

// Whether the name has a RAW ending, whatever its case: ".dng", ".cr2", ".cr3",
// ".nef", ".arw", ".raf", ".orf", ".rw2", ".pef", ".srw" (read by LibRaw, and
// only when the name says so).
bool has_raw_extension(std::string_view name);

// Whether the name ends in ".jpg" or ".jpeg", whatever its case.
bool has_jpeg_extension(std::string_view name);

// The file name's ending from its last dot, in lower case ("IMG_1.CR2" ->
// ".cr2"); empty when the name after the last '/' has no dot.
std::string lowercase_ending(std::string_view name);

// Whether the path names a regular file (following links), not a folder, a
// pipe or a device; false when it cannot be looked at. Only regular files are
// opened as photos: a pipe or a device that carries a photo's name would block
// a worker for good or read without end. A reader opens through RegularFile
// (regular_file.h), which checks the opened descriptor as well.
bool is_regular_file(const std::string& path);

}  // namespace orvanta
