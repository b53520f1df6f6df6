#pragma once
// The small JPEG that a camera stores beside the photo for quick display: the
// EXIF thumbnail of a JPEG (IFD1 of its APP1 block), or the JPEG thumbnail that
// a TIFF-based RAW names in its first IFDs (JPEGInterchangeFormat), with the
// orientation of the photo it belongs to.
//
// Our own parser, bounded by construction: it reads at most QUICK_HEAD_BYTES
// from the start of the file, plus the thumbnail's own bytes when a RAW keeps
// them further on (at most MAX_QUICK_THUMBNAIL_BYTES), follows no more than
// two IFDs and no offset outside what it read. Regular files only, opened
// without waiting (utils/regular_file.h). A thumbnail whose own JPEG header
// declares more than MAX_QUICK_THUMBNAIL_PIXELS is refused before anything
// decodes it. Any thread; writes nothing to the log; a damaged file gives nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/photo_file.h"

namespace orvanta {

inline constexpr std::size_t QUICK_HEAD_BYTES = 64 * 1024;
inline constexpr std::size_t MAX_QUICK_THUMBNAIL_BYTES = 256 * 1024;
// Cameras store 160 x 120 in EXIF, RAWs rarely more than 1920 x 1280: a header
// that declares more is a lie that would cost the decoder seconds and gigabytes
// for pixels that 256 KB cannot hold.
inline constexpr long long MAX_QUICK_THUMBNAIL_PIXELS = 4'000'000;

struct ExifThumbnail {
    std::string jpeg;     // starts with the JPEG start marker
    int orientation = 1;  // of the photo (1 to 8), which the thumbnail shares
};

// Where the thumbnail lies, read from the first bytes of a file.
struct ExifThumbnailPlace {
    std::size_t offset = 0;  // from the file's start
    std::size_t length = 0;
    int orientation = 1;
};

// The place of the thumbnail named by `head` (a JPEG's first bytes or a TIFF
// file's); nothing when there is none or its declared place is not sane.
std::optional<ExifThumbnailPlace> find_exif_thumbnail(std::string_view head);

// The size that a JPEG's frame header (its first, before the scan) declares;
// nothing when the bytes hold none where it should be.
std::optional<PixelSize> jpeg_declared_size(std::string_view jpeg);

// The thumbnail of the file at `path`, read as said above.
std::optional<ExifThumbnail> read_exif_thumbnail(const std::string& path);

}  // namespace orvanta
