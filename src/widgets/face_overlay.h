#pragma once
// The analysis overlay of the single view and its loupe (key I): what the
// analysis found in the photo on display, drawn over it. Each face gets its box
// (red when its eyes count as closed under the limits, green otherwise) with its
// mean eye ratio and "open" or "closed" above it, and each eye a ring at its
// middle in its own verdict's colour with its ratio beside it; a line in the
// top-left corner gives the sharpness against the blur limit (and says when the
// focus missed the faces) and the number of faces, or says that the photo was
// not analysed. User-interface thread only.

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include <string>

#include "analysis/findings.h"

namespace orvanta {

class Languages;

// Where the whole upright photo lands in the pane: its top-left corner and its
// size on screen (both may reach outside the pane, as in the loupe).
struct OverlayPlacement {
    wxRealPoint origin;
    wxRealPoint size;
    wxPoint at(double fraction_x, double fraction_y) const {
        return wxPoint(static_cast<int>(origin.x + fraction_x * size.x), static_cast<int>(origin.y + fraction_y * size.y));
    }
};

inline const wxColour OVERLAY_OPEN(40, 200, 90);
inline const wxColour OVERLAY_CLOSED(230, 50, 50);

// The summary line in the top-left corner: "Not analysed", or the sharpness
// against the blur limit ("Focus missed on the faces: sharpness 21 (limit 35)"
// when judged on faces and below it) and, with the eye check, the faces' count.
std::string face_overlay_summary(const PhotoFindings* findings, const AnalysisLimits& limits,
                                 const Languages& languages);

// `findings` may be null (the photo was not analysed, or changed since).
void draw_face_overlay(wxDC& dc, const PhotoFindings* findings, const AnalysisLimits& limits,
                       const OverlayPlacement& placement, const Languages& languages);

}  // namespace orvanta
