#pragma once
// The loupe's fast path for JPEG files: libjpeg-turbo decodes straight into the
// loupe's pixel layout, with no copy between, then the photo is turned upright.
// Anything out of the ordinary (not a JPEG, CMYK, a warning from the decoder)
// is left to the general reader, which decides what it makes of it.
//
// Any thread; each call has its own decoder.

#include <optional>
#include <string>

#include "imaging/full_image.h"

namespace orvanta {

// The photo upright per the EXIF `orientation` (1 to 8); an empty image when it
// is larger than MAX_FULL_PIXELS; nothing when the general reader should try.
std::optional<FullImage> decode_jpeg_full(const std::string& path, int orientation);

// `image` turned as the EXIF orientation says (1 to 8; other values change nothing).
FullImage oriented(FullImage image, int orientation);

}  // namespace orvanta
