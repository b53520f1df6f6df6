#pragma once
// One photo as the loupe draws it: from its full-resolution decode when that is
// there, else from its single-view bitmap enlarged to the same place, so that
// the real pixels replace it without a jump. Below 1:1 it draws from a copy of
// the whole photo shrunk once per scale, which costs less than shrinking the part
// in view at every repaint.
//
// A plain value owned by a view; user-interface thread only.

#include <optional>
#include <string>

#include <wx/bitmap.h>

#include "controllers/decoded_photos.h"
#include "widgets/loupe_geometry.h"

class wxDC;

namespace orvanta {

// Decodes a photo whole, at full resolution and upright (the size is not used).
PhotoDecoder full_resolution_decoder();

class LoupePicture {
public:
    // The photo drawn from now on and its single-view bitmap.
    void set(const std::string& path, const wxBitmap& preview);
    void forget_shrunk() { _shrunk = wxBitmap(); }

    const std::string& path() const { return _path; }
    // The size of the upright photo at full resolution, read from the file once
    // per photo; nothing when there is no photo or its size cannot be read.
    std::optional<wxSize> size();

    // Draws `view` into `pane`, a rectangle of `dc`, from `full` (the photo's full
    // decode, or null while it is not there). Draws nothing outside `pane`.
    void paint(wxDC& dc, const LoupeView& view, const wxRect& pane, const wxBitmap* full);

private:
    // The bitmap to draw the whole photo from at the view's scale, and its pixels per photo pixel.
    const wxBitmap& _source(const LoupeView& view, const wxBitmap* full, double& per_photo_pixel);

    std::string _path;
    wxBitmap _preview;
    std::optional<std::optional<wxSize>> _size;
    wxBitmap _shrunk;
    double _shrunk_scale = 0;
};

}  // namespace orvanta
