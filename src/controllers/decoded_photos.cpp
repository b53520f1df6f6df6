/*
 * Turns a decoder of photo files into the two-stage work DecodeCache expects: the pixels are
 * decoded on a worker, and the bitmap is made from them later on the user-interface thread.
 */
#include "controllers/decoded_photos.h"

#include <memory>

#include <wx/image.h>

namespace orvanta {

namespace {

DecodeCache<wxBitmap>::Work to_bitmaps(PhotoDecoder decoder) {
    return [decoder = std::move(decoder)](const std::string& path) {
        auto image = std::make_shared<RgbImage>(decoder(path, SINGLE_VIEW_SIZE));
        // A bitmap is made on the user-interface thread only.
        return std::function<wxBitmap()>([image] {
            if (image->empty()) return wxBitmap();
            // Releasing empties the shared image, so the returned function gives its bitmap only
            // once.
            const wxImage wx_image = image->release_to_wx_image();
            return wx_image.IsOk() ? wxBitmap(wx_image) : wxBitmap();
        });
    };
}

}  // namespace

DecodedPhotos::DecodedPhotos(PhotoDecoder decoder, std::size_t capacity, Ready on_ready)
    : DecodeCache<wxBitmap>(to_bitmaps(std::move(decoder)), capacity, std::move(on_ready)) {}

}  // namespace orvanta
