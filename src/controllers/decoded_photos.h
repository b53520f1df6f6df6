#pragma once
// The single view's decodes: photos scaled to fit SINGLE_VIEW_SIZE, turned into
// bitmaps on the user-interface thread (see DecodeCache for the rules: bounded,
// cancelled when no longer wanted, no worker outliving the owner). Owned by
// PhotoManager and by compare.

#include <wx/bitmap.h>

#include <functional>
#include <string>

#include "controllers/decode_cache.h"
#include "imaging/image_loader.h"

namespace orvanta {

// Decodes one photo to fit a size x size box; empty on failure. Called on workers.
using PhotoDecoder = std::function<RgbImage(const std::string& path, int size)>;

class DecodedPhotos : public DecodeCache<wxBitmap> {
public:
    DecodedPhotos(PhotoDecoder decoder, std::size_t capacity, Ready on_ready);
};

}  // namespace orvanta
