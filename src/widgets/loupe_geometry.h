#pragma once
// The loupe's arithmetic: which part of the full-resolution photo the pane shows
// at one of the loupe's scales, and how opening, panning, stepping the scale and
// moving on to another photo change it. Plain values, no window: any thread may
// use it.
//
// Coordinates: photo points are full-resolution pixels of the upright photo,
// (0, 0) at its top-left corner; pane points are pixels of the pane.

#include <array>
#include <optional>
#include <string>

#include <wx/gdicmn.h>

#include "widgets/photo_view_geometry.h"

namespace orvanta {

// Screen pixels per photo pixel, in the order "+" steps through them.
inline constexpr std::array<double, 4> LOUPE_SCALES{0.25, 0.5, 1.0, 2.0};
inline constexpr double LOUPE_OPEN_SCALE = 1.0;

struct PhotoPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PhotoPoint&) const = default;
};

struct LoupeView {
    // The full-resolution size of the upright photo.
    wxSize photo;
    double scale = LOUPE_OPEN_SCALE;
    // The photo point at the centre of the pane.
    PhotoPoint centre;
    bool operator==(const LoupeView&) const = default;
};

// At 1:1, with the photo point under `pointer` (on the photo as `fitted` draws it
// in the pane) kept under the pointer, as far as the photo's edges allow.
LoupeView open_loupe_at(wxSize photo, wxSize pane, const PhotoPlacement& fitted, wxPoint pointer);
// At 1:1 on the photo's centre.
LoupeView open_loupe_centred(wxSize photo, wxSize pane);

// The view moved as little as needed for the pane to show no more than the
// photo: on an axis where the scaled photo is smaller than the pane it is centred.
LoupeView clamped(LoupeView view, wxSize pane);
// Dragged by `delta` pane pixels: the photo follows the pointer, within its edges.
LoupeView panned(const LoupeView& view, wxSize pane, wxPoint delta);
// `steps` scales up (or down when negative), stopping at the first and last; the
// photo point under `anchor` stays there (the pane's centre when none is given).
LoupeView zoomed(const LoupeView& view, wxSize pane, int steps, std::optional<wxPoint> anchor = std::nullopt);
// The same scale and the same relative spot on a photo of another size.
LoupeView carried_to(const LoupeView& view, wxSize photo, wxSize pane);

// The pane point where the photo's top-left corner lands (may lie outside the pane).
PhotoPoint photo_origin(const LoupeView& view, wxSize pane);
// The pane point that shows the photo point.
PhotoPoint to_pane(const LoupeView& view, wxSize pane, PhotoPoint point);
// The photo point that the pane point shows.
PhotoPoint to_photo(const LoupeView& view, wxSize pane, PhotoPoint point);
// The photo pixels in view, whole pixels, within the photo; empty when none are.
wxRect visible_source(const LoupeView& view, wxSize pane);

// The drag that moves the view by tenths of the pane: the photo moves the other way.
wxPoint tenths_drag(wxSize pane, int tenths_x, int tenths_y);

// "1:4", "1:2", "1:1", "2:1".
std::string scale_label(double scale);
// The scale as the status block shows it; nothing while the loupe is closed.
std::optional<std::string> shown_scale(const std::optional<LoupeView>& view);

}  // namespace orvanta
