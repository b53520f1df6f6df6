/*
 * Paints frames as plain rectangles around an area that is left untouched. The focus ring is three
 * such frames, each starting where the last one ended.
 */
#include "widgets/frame_drawing.h"

namespace orvanta {

void fill_around(wxDC& dc, const wxRect& outer, const wxRect& inner, const wxColour& colour) {
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int top = inner.y - outer.y;
    // GetBottom() and GetRight() are the last pixels inside, so their differences are the exact
    // strip widths.
    const int bottom = outer.GetBottom() - inner.GetBottom();
    const int left = inner.x - outer.x;
    const int right = outer.GetRight() - inner.GetRight();
    if (top > 0) dc.DrawRectangle(outer.x, outer.y, outer.width, top);
    if (bottom > 0) dc.DrawRectangle(outer.x, inner.GetBottom() + 1, outer.width, bottom);
    // Only as high as `inner`, as the top and bottom strips already cover the corners.
    if (left > 0) dc.DrawRectangle(outer.x, inner.y, left, inner.height);
    if (right > 0) dc.DrawRectangle(inner.GetRight() + 1, inner.y, right, inner.height);
}

void draw_focus_ring(wxDC& dc, const wxRect& area, const ThemeSettings& theme) {
    struct Band {
        const char* colour;
        int width;
    };
    wxRect outer = area;
    for (const Band band : {Band{"fg", FOCUS_RING_LINE}, Band{"btn_primary", FOCUS_RING_BAND},
                            Band{"fg", FOCUS_RING_LINE}}) {
        wxRect inner = outer;
        inner.Deflate(band.width);
        fill_around(dc, outer, inner, theme.at(band.colour));
        // The widths 2, 5 and 2 take an area 100 wide to 96, 86 and 82.
        outer = inner;
    }
}

}  // namespace orvanta
