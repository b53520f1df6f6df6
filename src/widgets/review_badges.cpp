/*
 * Draws the review badges in a row from a thumbnail's bottom-left corner. The reasons are first
 * gathered into a list and an entry's index becomes its slot, so a reason that does not apply
 * leaves no gap. For each badge the amber square is painted first and its mark goes on top, drawn
 * by a helper that takes its geometry from the badge's rectangle.
 */
#include "widgets/review_badges.h"

#include <wx/brush.h>
#include <wx/pen.h>

#include <array>
#include <vector>

#include "utils/theme.h"

namespace orvanta {

namespace {

const wxColour BADGE_FILL(255, 193, 7);   // the review colour of both themes
const wxColour BADGE_INK(33, 37, 41);
const wxColour BADGE_EDGE(255, 255, 255);

void draw_blur_mark(wxDC& dc, const wxRect& r) {
    // The same circle twice, a little apart: a picture that shook.
    const int radius = r.width / 4;
    // In a 22-pixel badge the radius is 22 / 4 = 5 and the centres lie at 9 and 13, so the mark
    // spans about 4 to 18 and stays off the edge.
    const wxPoint centre = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(BADGE_INK, 2));
    dc.DrawCircle(centre - wxPoint(2, 0), radius);
    dc.DrawCircle(centre + wxPoint(2, 0), radius);
}

void draw_missed_focus_mark(wxDC& dc, const wxRect& r) {
    // A camera's focus frame, its four corners, around the shaken picture's
    // doubled circle: the frame is on the face and the face is not sharp.
    const int inset = 3, arm = 5;
    const int left = r.x + inset, top = r.y + inset, right = r.GetRight() - inset,
              bottom = r.GetBottom() - inset;
    dc.SetPen(wxPen(BADGE_INK, 2));
    // Each entry is a corner and the directions leading inwards from it: dx = -1 draws the
    // right-hand arms to the left, dy = -1 the bottom ones upwards.
    for (const auto& [x, y, dx, dy] : {std::array{left, top, 1, 1}, std::array{right, top, -1, 1},
                                       std::array{left, bottom, 1, -1}, std::array{right, bottom, -1, -1}}) {
        dc.DrawLine(x, y, x + dx * arm, y);
        dc.DrawLine(x, y, x, y + dy * arm);
    }
    const wxPoint centre = r.GetPosition() + wxPoint(r.width / 2, r.height / 2);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(BADGE_INK, 1));
    dc.DrawCircle(centre - wxPoint(1, 0), r.width / 6);
    dc.DrawCircle(centre + wxPoint(2, 0), r.width / 6);
}

void draw_closed_eye_mark(wxDC& dc, const wxRect& r) {
    // A lid curving down with three lashes under it.
    const int left = r.x + 4, width = r.width - 8, top = r.y + r.height / 2 - 5;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(BADGE_INK, 2));
    // Angles run counter-clockwise from three o'clock, so 180 to 360 is the lower half of the
    // ellipse.
    dc.DrawEllipticArc(left, top, width, 10, 180, 360);
    const int base = top + 9;
    const int middle = left + width / 2;
    dc.DrawLine(middle, base, middle, base + 4);
    dc.DrawLine(middle - 5, base - 1, middle - 7, base + 3);
    dc.DrawLine(middle + 5, base - 1, middle + 7, base + 3);
}

}  // namespace

// GetBottom() is the last row inside the rectangle, hence the + 1. With size 22 and margin 10,
// slots 0, 1 and 2 start 10, 42 and 74 pixels from the thumbnail's left edge.
wxRect review_badge_rect(const wxRect& thumbnail, int slot) {
    return {thumbnail.x + REVIEW_BADGE_MARGIN + slot * (REVIEW_BADGE_SIZE + REVIEW_BADGE_MARGIN),
            thumbnail.GetBottom() + 1 - REVIEW_BADGE_MARGIN - REVIEW_BADGE_SIZE, REVIEW_BADGE_SIZE,
            REVIEW_BADGE_SIZE};
}

void draw_review_badges(wxDC& dc, const wxRect& thumbnail, const ReviewReasons& reasons) {
    std::vector<ReviewBadge> badges;
    if (reasons.blurry) badges.push_back(ReviewBadge::blur);
    if (reasons.focus_missed) badges.push_back(ReviewBadge::focus_missed);
    if (reasons.closed_faces > 0) badges.push_back(ReviewBadge::eyes);
    for (std::size_t slot = 0; slot < badges.size(); ++slot) {
        const wxRect r = review_badge_rect(thumbnail, static_cast<int>(slot));
        // Set again for each badge, because the marks leave a transparent brush and a dark pen in
        // the DC.
        dc.SetBrush(wxBrush(BADGE_FILL));
        dc.SetPen(wxPen(BADGE_EDGE, 1));
        dc.DrawRoundedRectangle(r, 4);
        switch (badges[slot]) {
            case ReviewBadge::blur:
                draw_blur_mark(dc, r);
                break;
            case ReviewBadge::focus_missed:
                draw_missed_focus_mark(dc, r);
                break;
            case ReviewBadge::eyes:
                draw_closed_eye_mark(dc, r);
                break;
        }
    }
}

}  // namespace orvanta
