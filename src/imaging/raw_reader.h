#pragma once
// Reading RAW files with LibRaw. A RAW shows the largest preview that the camera
// embedded in it (LibRaw picks the largest of the file's previews), turned by the
// RAW's orientation; when it holds none that is usable, LibRaw's half-size
// development of the sensor data. Every reader of photos (grid, single view,
// loupe, analysis) goes through read_raw, so all of them show the same picture.
//
// Safety: LibRaw only ever sees files whose name has a RAW ending
// (has_raw_extension in utils/file_operations.h), and only
// through read_raw (libvips has no RAW loader, so it never hands a file on). The
// file is opened by us, not by LibRaw: regular files only, of at most
// MAX_RAW_FILE_BYTES, read through RawFileStream (raw_file_stream.h). Declared sizes are
// checked before LibRaw allocates for them: a sensor above MAX_PHOTO_PIXELS, or
// one with less than a bit of data per pixel in the file, is refused, and so is
// a preview that does not fit in the file. A damaged, truncated or unknown file
// gives nothing, as a damaged JPEG does, and writes nothing to the log.
//
// Any thread, several calls at once: each call has its own LibRaw object (the
// thread-safe libraw_r build), and LibRaw's OpenMP loops run on the calling
// thread only, so that our pools decide how many cores are busy.

#include <cstddef>
#include <optional>
#include <string>

#include <vips/vips8>

#include "imaging/full_image.h"
#include "imaging/photo_file.h"

namespace orvanta {

// No RAW file is larger than a 16-bit sensor of the largest photo we decode.
inline constexpr std::size_t MAX_RAW_FILE_BYTES = MAX_PHOTO_FILE_BYTES;

// A preview is usable when its long side is at least this fraction of the sensor's:
// smaller ones are the 160-pixel index thumbnails some cameras add, which would show
// as a blur; the half-size development is sharper.
inline constexpr int MIN_PREVIEW_SHARE = 4;

struct RawPicture {
    enum class Origin { preview, half_size };
    Origin origin = Origin::preview;
    // The preview's JPEG bytes, when the preview is a JPEG (the usual case); a
    // libvips image made from them must not outlive this picture.
    std::string jpeg;
    // Otherwise 8-bit RGB: a bitmap preview or the half-size development.
    vips::VImage pixels;
    // The EXIF orientation (1 to 8) that turns the picture upright; the picture
    // itself is stored as the sensor saw it.
    int orientation = 1;
};

// The picture of the RAW file at `path`; nothing on any failure.
std::optional<RawPicture> read_raw(const std::string& path);

// The picture as a libvips image, not yet upright; `options` go to the JPEG loader.
vips::VImage raw_image(const RawPicture& picture, vips::VOption* options);

// `image` turned by the EXIF `orientation` (1 to 8).
vips::VImage turned_upright(const vips::VImage& image, int orientation);

}  // namespace orvanta
