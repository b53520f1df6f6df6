#pragma once
// The grid's reason badges: on a thumbnail flagged for review, one small amber
// badge per reason in its bottom-left corner, left to right: a doubled circle
// for blur judged on the frame (a shaken picture), the same inside a camera's
// focus frame for focus missed on the faces, a closed eye for closed eyes. User-interface
// thread only (they draw on a wxDC).

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "analysis/findings.h"

namespace orvanta {

inline constexpr int REVIEW_BADGE_SIZE = 22;
// Clear of the focus ring, which lies inside the thumbnail's edge.
inline constexpr int REVIEW_BADGE_MARGIN = 10;

enum class ReviewBadge { blur, focus_missed, eyes };

// Where the badge in `slot` (0 first) lies on a thumbnail drawn at `thumbnail`.
wxRect review_badge_rect(const wxRect& thumbnail, int slot);

// Draws the badges of `reasons`; nothing when there is no reason.
void draw_review_badges(wxDC& dc, const wxRect& thumbnail, const ReviewReasons& reasons);

}  // namespace orvanta
