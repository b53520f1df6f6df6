#include "widgets/photo_view_geometry.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {
// Cuts to a whole pixel. A product meant to land exactly on a pane side (the
// fitted side) can come out a hair below it in floating point; that hair must not
// cost a pixel.
int cut(double pixels) { return static_cast<int>(pixels + 1e-9); }
}  // namespace

std::optional<PhotoPlacement> place_photo(wxSize bitmap, double zoom, wxSize pane) {
    if (pane.x <= 0 || pane.y <= 0) return std::nullopt;
    int width = cut(bitmap.x * zoom);
    int height = cut(bitmap.y * zoom);
    if (width > pane.x || height > pane.y) {
        const double ratio = std::min(static_cast<double>(pane.x) / width, static_cast<double>(pane.y) / height);
        width = std::min(pane.x, cut(width * ratio));
        height = std::min(pane.y, cut(height * ratio));
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    return PhotoPlacement{{width, height}, {(pane.x - width) / 2, (pane.y - height) / 2}};
}

int wheel_steps(int rotation, int delta) {
    if (delta <= 0) return 0;
    return static_cast<int>(std::floor(static_cast<double>(rotation) / delta));
}

double zoom_after_steps(double zoom, int steps) {
    return std::clamp(zoom * std::pow(ZOOM_STEP, steps), MIN_ZOOM, MAX_ZOOM);
}

}  // namespace orvanta
