/*
 * Answers with the source, the kept copy or a fresh scaling, tried in that order.
 */
#include "widgets/scaled_bitmap.h"

namespace orvanta {

const wxBitmap& ScaledBitmap::of(const wxBitmap& source, wxSize size) {
    if (size == source.GetSize()) return source;
    if (_scaled.IsOk() && _scaled.GetSize() == size) return _scaled;
    if (!_source_image.IsOk()) _source_image = source.ConvertToImage();
    // Scaling from the kept full-size image avoids the loss that repeated rescaling would add.
    _scaled = wxBitmap(_source_image.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
    ++_rescales;
    return _scaled;
}

void ScaledBitmap::forget() {
    _source_image = wxImage();
    _scaled = wxBitmap();
}

}  // namespace orvanta
