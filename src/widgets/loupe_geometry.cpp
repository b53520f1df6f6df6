/*
 * Computes what the loupe shows from a scale and the photo point at the pane's centre. Opening,
 * panning, zooming and moving to another photo each work out a new centre and pass it through
 * clamped(), so the views they return respect the photo's edges. The conversions between pane and
 * photo points both start from photo_origin(). Nothing is stored here: views come in and go out by
 * value.
 */
#include "widgets/loupe_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvanta {

namespace {

// The centre's range on one axis: the photo covers the pane when it is larger,
// else it sits in the middle.
double clamp_axis(double centre, int photo, int pane, double scale) {
    // Half the pane in photo pixels: a pane of 800 at scale 2 gives 200, so on a photo 1000 wide
    // the centre may run from 200 to 800.
    const double half_view = pane / 2.0 / scale;
    // Besides centring a small photo, this keeps the bounds below in order; std::clamp is
    // undefined when the lower one exceeds the upper.
    if (photo <= 2 * half_view) return photo / 2.0;
    return std::clamp(centre, half_view, photo - half_view);
}

std::size_t nearest_scale(double scale) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < LOUPE_SCALES.size(); ++i) {
        // The strict comparison leaves a tie with the smaller scale: 0.75 gives 0.5.
        if (std::abs(LOUPE_SCALES[i] - scale) < std::abs(LOUPE_SCALES[best] - scale)) best = i;
    }
    return best;
}

}  // namespace

LoupeView clamped(LoupeView view, wxSize pane) {
    view.centre.x = clamp_axis(view.centre.x, view.photo.x, pane.x, view.scale);
    view.centre.y = clamp_axis(view.centre.y, view.photo.y, pane.y, view.scale);
    return view;
}

LoupeView open_loupe_at(wxSize photo, wxSize pane, const PhotoPlacement& fitted, wxPoint pointer) {
    // A placement without area would mean dividing by zero below.
    if (fitted.size.x <= 0 || fitted.size.y <= 0) return open_loupe_centred(photo, pane);
    const PhotoPoint under{(pointer.x - fitted.position.x) * static_cast<double>(photo.x) / fitted.size.x,
                           (pointer.y - fitted.position.y) * static_cast<double>(photo.y) / fitted.size.y};
    LoupeView view{photo, LOUPE_OPEN_SCALE, {}};
    // Solves for the centre that keeps the point under the pointer. With a photo 6000 wide drawn
    // 1200 wide from x = 100, a pointer at 400 is over photo pixel 1500; in a pane 1400 wide the
    // centre becomes 1500 + (700 - 400) = 1800.
    view.centre = {under.x + (pane.x / 2.0 - pointer.x) / view.scale,
                   under.y + (pane.y / 2.0 - pointer.y) / view.scale};
    return clamped(view, pane);
}

LoupeView open_loupe_centred(wxSize photo, wxSize pane) {
    return clamped({photo, LOUPE_OPEN_SCALE, {photo.x / 2.0, photo.y / 2.0}}, pane);
}

LoupeView panned(const LoupeView& view, wxSize pane, wxPoint delta) {
    LoupeView moved = view;
    // Subtracted because the photo follows the drag: 100 pixels to the right at scale 2 move the
    // centre 50 photo pixels to the left.
    moved.centre.x -= delta.x / view.scale;
    moved.centre.y -= delta.y / view.scale;
    return clamped(moved, pane);
}

LoupeView zoomed(const LoupeView& view, wxSize pane, int steps, std::optional<wxPoint> anchor) {
    const int last = static_cast<int>(LOUPE_SCALES.size()) - 1;
    const int index = std::clamp(static_cast<int>(nearest_scale(view.scale)) + steps, 0, last);
    const PhotoPoint at = anchor ? PhotoPoint{static_cast<double>(anchor->x), static_cast<double>(anchor->y)}
                                 : PhotoPoint{pane.x / 2.0, pane.y / 2.0};
    // Taken at the old scale, before it is replaced. In a pane 800 wide centred on 1000 at 1:1, an
    // anchor at 600 shows pixel 1200; at 2:1 the centre becomes 1200 + (400 - 600) / 2 = 1100,
    // which keeps 1200 there.
    const PhotoPoint under = to_photo(view, pane, at);
    LoupeView result = view;
    result.scale = LOUPE_SCALES[static_cast<std::size_t>(index)];
    result.centre = {under.x + (pane.x / 2.0 - at.x) / result.scale, under.y + (pane.y / 2.0 - at.y) / result.scale};
    return clamped(result, pane);
}

LoupeView carried_to(const LoupeView& view, wxSize photo, wxSize pane) {
    LoupeView carried{photo, view.scale, {photo.x / 2.0, photo.y / 2.0}};
    // A previous photo of no size has no relative spot, so the new photo's centre stands.
    if (view.photo.x > 0 && view.photo.y > 0) {
        carried.centre = {view.centre.x / view.photo.x * photo.x, view.centre.y / view.photo.y * photo.y};
    }
    return clamped(carried, pane);
}

PhotoPoint photo_origin(const LoupeView& view, wxSize pane) {
    return {pane.x / 2.0 - view.centre.x * view.scale, pane.y / 2.0 - view.centre.y * view.scale};
}

PhotoPoint to_pane(const LoupeView& view, wxSize pane, PhotoPoint point) {
    const PhotoPoint origin = photo_origin(view, pane);
    return {origin.x + point.x * view.scale, origin.y + point.y * view.scale};
}

PhotoPoint to_photo(const LoupeView& view, wxSize pane, PhotoPoint point) {
    const PhotoPoint origin = photo_origin(view, pane);
    return {(point.x - origin.x) / view.scale, (point.y - origin.y) / view.scale};
}

wxRect visible_source(const LoupeView& view, wxSize pane) {
    const PhotoPoint top_left = to_photo(view, pane, {0, 0});
    const PhotoPoint bottom_right = to_photo(view, pane, {static_cast<double>(pane.x), static_cast<double>(pane.y)});
    // Rounded outwards, so pixels only partly in view count: 10.3 to 50.2 becomes 10 to 51.
    const int left = std::max(0, static_cast<int>(std::floor(top_left.x)));
    const int top = std::max(0, static_cast<int>(std::floor(top_left.y)));
    const int right = std::min(view.photo.x, static_cast<int>(std::ceil(bottom_right.x)));
    const int bottom = std::min(view.photo.y, static_cast<int>(std::ceil(bottom_right.y)));
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

std::string scale_label(double scale) {
    if (scale >= 1.0) return std::to_string(static_cast<int>(std::lround(scale))) + ":1";
    // The inverse is the label's second number: 0.25 gives "1:4".
    return "1:" + std::to_string(static_cast<int>(std::lround(1.0 / scale)));
}

wxPoint tenths_drag(wxSize pane, int tenths_x, int tenths_y) {
    // Multiplied before the integer division to lose less: 3 tenths of 805 give 241, not 3 * 80 =
    // 240.
    return {-tenths_x * pane.x / 10, -tenths_y * pane.y / 10};
}

std::optional<std::string> shown_scale(const std::optional<LoupeView>& view) {
    return view ? std::optional<std::string>(scale_label(view->scale)) : std::nullopt;
}

}  // namespace orvanta
