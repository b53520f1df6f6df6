#include "imaging/broken_photo_tile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvanta {

namespace {

// The horizontal offset of the crack at height y: a zigzag of four teeth.
double crack_at(double y, double top, double bottom, double centre, double reach) {
    const double tooth = (bottom - top) / 4;
    const double phase = std::fmod(y - top, tooth) / tooth;  // 0..1 within a tooth
    return centre + reach * (phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase);
}

}  // namespace

RgbImage broken_photo_tile(int size) {
    RgbImage tile = RgbImage::filled(size, size, BROKEN_TILE_GREY, BROKEN_TILE_GREY, BROKEN_TILE_GREY);
    if (tile.empty()) return tile;
    auto* bytes = const_cast<std::uint8_t*>(tile.data());
    auto paint = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        std::uint8_t* p = bytes + (static_cast<std::size_t>(y) * size + x) * 3;
        p[0] = p[1] = p[2] = BROKEN_MARK_GREY;
    };
    const double s = size;
    const int line = std::max(2, size / 40);
    const double left = 0.28 * s, right = 0.72 * s, top = 0.32 * s, bottom = 0.68 * s;
    const double centre = 0.5 * s, reach = 0.035 * s, gap = std::max(2.0, 0.02 * s);
    for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
        const double crack = crack_at(y, top, bottom, centre, reach);
        // The right half sits a little lower: the picture has come apart.
        const int drop = std::max(1, size / 50);
        for (int x = static_cast<int>(left); x <= static_cast<int>(right); ++x) {
            if (std::abs(x - crack) < gap) continue;
            const int shifted = x > crack ? y + drop : y;
            const bool edge = x < left + line || x > right - line || y < top + line || y > bottom - line;
            // Inside the frame: a sun and a hill, the usual picture sign.
            const double sun = std::hypot(x - (left + 0.25 * (right - left)), y - (top + 0.3 * (bottom - top)));
            const bool hill = y > bottom - 0.45 * (bottom - top) * (1 - std::abs(x - 0.62 * s) / (0.3 * s));
            if (edge || sun < 0.06 * s || hill) paint(x, shifted);
        }
    }
    return tile;
}

}  // namespace orvanta
