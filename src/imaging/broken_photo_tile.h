#pragma once
// The thumbnail of a photo that cannot be read: a neutral grey tile with a
// broken-picture mark (a picture frame split by a jagged crack). Grey on
// purpose: the grid's status colours, the red of a rejection above all, mean
// decisions, and a damaged file is none. Plain pixels; any thread.

#include <cstdint>

#include "imaging/image_loader.h"

namespace orvanta {

inline constexpr std::uint8_t BROKEN_TILE_GREY = 128;
inline constexpr std::uint8_t BROKEN_MARK_GREY = 224;

// A size x size tile; empty when size is not positive.
RgbImage broken_photo_tile(int size);

}  // namespace orvanta
