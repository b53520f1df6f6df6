#pragma once
// The loupe's fast path for JPEG files: libjpeg-turbo decodes straight into the
// loupe's pixel layout, and a turned photo is put upright band by band as it is
// decoded, so that it is never held twice.
// Anything out of the ordinary (not a JPEG, CMYK, a warning from the decoder)
// is left to the general reader, which decides what it makes of it.
//
// Any thread; each call has its own decoder.

#include <optional>
#include <string>

#include "imaging/full_image.h"
#include "utils/regular_file.h"

namespace orvanta {

// The photo in `file` (read from its start) upright per the EXIF `orientation`
// (1 to 8); an empty image when it is larger than MAX_PHOTO_PIXELS; nothing
// when the general reader should try.
std::optional<FullImage> decode_jpeg_full(const RegularFile& file, int orientation);

// The same for a JPEG held in memory: a RAW's embedded preview.
std::optional<FullImage> decode_jpeg_full_bytes(const std::string& bytes, int orientation);

}  // namespace orvanta
