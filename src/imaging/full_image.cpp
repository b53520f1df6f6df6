/*
 * Allocates pixel buffers for full-size photos and makes reduced copies of them. A reduction
 * gathers the colour sums of one row of blocks at a time, reading the source in memory order, then
 * divides them into one output row. The finished buffer passes to a FullImage, which releases it
 * with free.
 */
#include "imaging/full_image.h"

#include <sys/mman.h>

#include <algorithm>
#include <vector>

namespace orvanta {

std::uint8_t* allocate_full_pixels(int width, int height) {
    constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
    const std::size_t bytes = static_cast<std::size_t>(width) * height * FullImage::BYTES_PER_PIXEL;
    // At least one byte is requested, because malloc(0) may return null, which would look like a
    // failure.
    if (bytes < HUGE_PAGE) return static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(bytes, 1)));
    // Rounded up to whole huge pages, the unit that madvise works on here: 4,000,000 bytes become
    // 4,194,304.
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void* pixels = std::aligned_alloc(HUGE_PAGE, rounded);
    // Only advice: without huge pages the memory works the same.
    if (pixels) madvise(pixels, rounded, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(pixels);
}

FullImage::FullImage(int width, int height, std::uint8_t* pixels)
    : _width(pixels ? width : 0), _height(pixels ? height : 0), _pixels(pixels) {}

FullImage shrunk(const FullImage& image, int factor) {
    if (image.empty() || factor < 1) return {};
    // Rounds up so that leftover pixels get a block: width 10 with factor 4 gives 3 columns, the
    // last covering 2 pixels.
    const int width = (image.width() + factor - 1) / factor;
    const int height = (image.height() + factor - 1) / factor;
    std::uint8_t* pixels = allocate_full_pixels(width, height);
    if (!pixels) return {};
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 3);
    for (int row = 0; row < height; ++row) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y_end = std::min(image.height(), (row + 1) * factor);
        for (int y = row * factor; y < y_end; ++y) {
            const std::uint8_t* source = image.pixel(0, y);
            for (int x = 0; x < image.width(); ++x, source += FullImage::BYTES_PER_PIXEL) {
                std::uint32_t* sum = &sums[static_cast<std::size_t>(x / factor) * 3];
                sum[0] += source[0];
                sum[1] += source[1];
                sum[2] += source[2];
            }
        }
        const int rows = y_end - row * factor;
        std::uint8_t* out = pixels + static_cast<std::size_t>(row) * width * FullImage::BYTES_PER_PIXEL;
        for (int column = 0; column < width; ++column, out += FullImage::BYTES_PER_PIXEL) {
            const int columns = std::min(image.width(), (column + 1) * factor) - column * factor;
            const std::uint32_t count = static_cast<std::uint32_t>(rows * columns);
            const std::uint32_t* sum = &sums[static_cast<std::size_t>(column) * 3];
            // Adding half the count rounds to nearest: a sum of 11 over 4 pixels gives 3, not 2.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
            out[3] = 255;
        }
    }
    return FullImage(width, height, pixels);
}

}  // namespace orvanta
