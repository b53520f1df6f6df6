#pragma once
// A bitmap scaled to a size for the screen, kept between repaints and made
// again only when the size changes or the photo does (forget()). The source's
// image is converted once per photo, for every size asked of it later.
//
// Owned by a view; user-interface thread only.

#include <wx/bitmap.h>
#include <wx/image.h>

namespace orvanta {

class ScaledBitmap {
public:
    // `source` at `size`: itself when that is its own size.
    const wxBitmap& of(const wxBitmap& source, wxSize size);
    // The next call scales afresh: the source is another photo.
    void forget();
    // How many times a scaled copy has been made.
    int rescales() const { return _rescales; }

private:
    wxImage _source_image;
    wxBitmap _scaled;
    int _rescales = 0;
};

}  // namespace orvanta
