#pragma once
// A photo at its own size, upright, as the loupe draws it: four bytes per pixel
// in the order blue, green, red, unused, rows without padding. That is the layout
// of cairo's RGB24 surfaces on the little-endian machines we build for, so the
// screen draws straight from these bytes, with no conversion of the whole photo.
//
// A plain value: made on a worker, then only read, by any thread.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace orvanta {

class FullImage {
public:
    static constexpr int BYTES_PER_PIXEL = 4;

    FullImage() = default;
    // Takes ownership of `pixels` (malloc'ed, width * height * 4 bytes).
    FullImage(int width, int height, std::uint8_t* pixels);

    bool empty() const { return !_pixels; }
    int width() const { return _width; }
    int height() const { return _height; }
    int stride() const { return _width * BYTES_PER_PIXEL; }
    const std::uint8_t* data() const { return _pixels.get(); }
    // Blue, green, red of the pixel at (x, y).
    const std::uint8_t* pixel(int x, int y) const {
        return _pixels.get() + static_cast<std::size_t>(y) * stride() + static_cast<std::size_t>(x) * BYTES_PER_PIXEL;
    }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    int _width = 0;
    int _height = 0;
    std::unique_ptr<std::uint8_t, Free> _pixels;
};

// Room for the pixels of a width x height FullImage, to be adopted by one (null
// when there is none). Backed by huge pages where the system offers them: a
// full photo spans tens of thousands of small pages, and touching each for the
// first time costs more than decoding into it.
std::uint8_t* allocate_full_pixels(int width, int height);

// Each `factor` x `factor` block of pixels averaged into one (the last row and
// column of blocks may be partial).
FullImage shrunk(const FullImage& image, int factor);

}  // namespace orvanta
