#pragma once
// Frames drawn around photos: the status colour showing around a thumbnail and
// the ring that marks the photo the keys act on. User-interface thread only.

#include <wx/dc.h>

#include "utils/theme.h"

namespace orvanta {

// The ring: a band in the theme's primary colour between two thin lines in its
// text colour, which stand out on any photo and status.
inline constexpr int FOCUS_RING_BAND = 5;
inline constexpr int FOCUS_RING_LINE = 2;

// Fills `outer` except `inner`, which lies inside it: the pixels under a bitmap
// are not painted twice.
void fill_around(wxDC& dc, const wxRect& outer, const wxRect& inner, const wxColour& colour);

// Draws the ring just inside `area`.
void draw_focus_ring(wxDC& dc, const wxRect& area, const ThemeSettings& theme);

}  // namespace orvanta
