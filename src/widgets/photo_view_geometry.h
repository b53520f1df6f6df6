#pragma once
// The single-photo view's arithmetic: where and how large the photo is drawn for
// a zoom factor and a pane size, and how the wheel changes the zoom. Plain
// values, no window: any thread may use it.

#include <optional>

#include <wx/gdicmn.h>

namespace orvanta {

inline constexpr double MIN_ZOOM = 0.1;
inline constexpr double MAX_ZOOM = 8.0;
// Each notch of the wheel with Ctrl held multiplies the zoom by this.
inline constexpr double ZOOM_STEP = 1.1;

struct PhotoPlacement {
    wxSize size;
    wxPoint position;
    bool operator==(const PhotoPlacement&) const = default;
};

// The photo of `bitmap` size at `zoom`, never larger than the pane and centred
// in it; nothing when the pane is empty or the photo would shrink to nothing.
std::optional<PhotoPlacement> place_photo(wxSize bitmap, double zoom, wxSize pane);

// Whole notches of a wheel movement, rounded toward minus infinity: a movement
// smaller than a notch gives 0 away from the user and -1 toward the user.
int wheel_steps(int rotation, int delta);

// The zoom after `steps` notches, kept within MIN_ZOOM..MAX_ZOOM.
double zoom_after_steps(double zoom, int steps);

}  // namespace orvanta
