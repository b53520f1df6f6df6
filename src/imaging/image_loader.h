#pragma once
// Decoding photos for the single view and the grid, on libvips.
//
// Both loaders are plain functions, safe to call from any thread at once (the
// workers of a pool do). They decode with the reader's reduced-resolution JPEG
// decoding, shrink with a Lanczos filter to fit a size x size box (never
// enlarging), apply the EXIF orientation so the result is upright, and convert to
// 8-bit sRGB with three bands: an alpha channel is dropped, not blended; grey,
// CMYK and 16-bit images are converted.
// Any format libvips reads is read by content (PNG, JPEG, HEIC, AVIF, WebP, TIFF);
// a file with a RAW ending is read by read_raw alone (raw_reader.h), which gives
// its embedded preview or half-size development, turned by the RAW's orientation.
// Every loader first passes the checks of photo_file.h: only regular files are
// read, through the descriptor that was checked, and a photo whose header
// declares more than MAX_PHOTO_PIXELS is refused before anything decodes it;
// those refusals are logged with their reason. Damaged, truncated, unknown or
// missing files never throw; each loader returns its own failure result.
//
// The result is an RGB buffer that a worker hands to the user-interface thread;
// wxBitmaps are made there from to_wx_image().

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "imaging/full_image.h"
#include "imaging/photo_file.h"

class wxImage;

namespace orvanta {

// Width x height pixels of packed 8-bit RGB, rows top to bottom. The bytes are
// allocated with malloc so that a wxImage can adopt them without a copy.
class RgbImage {
public:
    RgbImage() = default;
    // A width x height image filled with one colour; empty if either side is not positive
    // or the memory cannot be had.
    static RgbImage filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Takes ownership of `pixels` (malloc'ed, width * height * 3 bytes).
    RgbImage(int width, int height, std::uint8_t* pixels);

    bool empty() const { return !_pixels; }
    int width() const { return _width; }
    int height() const { return _height; }
    std::size_t byte_size() const { return static_cast<std::size_t>(_width) * _height * 3; }
    const std::uint8_t* data() const { return _pixels.get(); }
    // The three bytes of pixel (x, y); the caller keeps inside the image.
    const std::uint8_t* pixel(int x, int y) const { return _pixels.get() + (static_cast<std::size_t>(y) * _width + x) * 3; }

    // Hands the bytes to a new wxImage (no copy) and leaves this image empty.
    // An empty RgbImage gives an invalid wxImage. Any thread may call it; the
    // wxImage must then stay on that thread or be passed on whole.
    wxImage release_to_wx_image();

private:
    struct FreeBytes {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    int _width = 0;
    int _height = 0;
    std::unique_ptr<std::uint8_t, FreeBytes> _pixels;
};

// The longest side of the single view's photo.
inline constexpr int SINGLE_VIEW_SIZE = 2000;

// The photo scaled to fit size x size for the single view; empty on any failure.
RgbImage load_and_scale_image(const std::string& path, int size);

// The photo at its own size, upright, for the loupe; empty on any failure, and
// for a photo larger than MAX_PHOTO_PIXELS.
FullImage load_full_image(const std::string& path);

// The size of the upright photo, read from its header without decoding the
// pixels (also above MAX_PHOTO_PIXELS); nothing when the file cannot be read as a photo.
std::optional<PixelSize> upright_size(const std::string& path);

// The whole file of a photo that passed the checks above, its header read by
// libvips from these very bytes, for a decoder of its own (the analysis reads
// PNG and JPEG with OpenCV); nothing, with the refusal logged, for a file that
// is not regular, a header libvips cannot read, or a picture over MAX_PHOTO_PIXELS.
std::optional<std::string> read_checked_photo(const std::string& path);

// The grid's thumbnail scaled to fit size x size; on any failure the broken-photo
// tile of size x size (broken_photo_tile.h), which the grid caches like a thumbnail.
RgbImage load_thumbnail(const std::string& path, int size);

// A camera's thumbnail is worth showing while the real one decodes when its long
// side has at least this many pixels.
inline constexpr int MIN_QUICK_THUMBNAIL_SIDE = 120;

// The thumbnail the camera stored in the file (exif_thumbnail.h), scaled to fit
// size x size (enlarged when smaller) and upright, for the grid to show until
// load_thumbnail is done; empty when the file holds none of at least
// MIN_QUICK_THUMBNAIL_SIDE pixels and at most MAX_QUICK_THUMBNAIL_PIXELS, or it
// cannot be read. Reads only the file's first bytes and the thumbnail's own, and
// only for JPEG and RAW endings; logs nothing (the real thumbnail follows).
RgbImage load_quick_thumbnail(const std::string& path, int size);

// Starts libvips once (any thread, any number of calls): one thread per
// operation, so that our pools decide how many cores are busy; no operation
// cache; loaders that are not meant for untrusted files blocked. False when
// libvips could not start; every load then fails.
bool init_image_library();

}  // namespace orvanta
