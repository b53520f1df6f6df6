#pragma once
// One photo as the loupe draws it: from its full-resolution decode when that is
// there, else from its single-view bitmap enlarged to the same place, so that
// the real pixels replace it without a jump. Below 1:1 it draws from a copy of
// the whole photo shrunk once per scale, which costs less than shrinking the part
// in view at every repaint.
//
// The real pixels are drawn by cairo straight from the decode's bytes: only the
// part in view is read at each repaint, however large the photo.
//
// A plain value owned by a view; user-interface thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/bitmap.h>

#include "controllers/decode_cache.h"
#include "imaging/full_image.h"
#include "imaging/image_loader.h"
#include "widgets/loupe_geometry.h"

class wxDC;

namespace orvanta {

// The loupe's full-resolution decodes, made on workers and shared read-only.
// One worker: the photo on display is decoded first and its neighbours after it,
// and memory holds no more than one decode in the making.
using FullPhotos = DecodeCache<std::shared_ptr<const FullImage>>;
inline constexpr int FULL_PHOTO_WORKERS = 1;
using FullDecoder = std::function<FullImage(const std::string& path)>;
// The work of FullPhotos: `decoder` on a worker, nothing left for the user-interface thread.
FullPhotos::Work full_photo_work(FullDecoder decoder = load_full_image);

class LoupePicture {
public:
    // The photo drawn from now on and its single-view bitmap.
    void set(const std::string& path, const wxBitmap& preview);
    void forget_shrunk() { _shrunk.reset(); }

    const std::string& path() const { return _path; }
    // The size of the upright photo at full resolution, read from the file once
    // per photo; nothing when there is no photo or its size cannot be read.
    std::optional<wxSize> size();

    // Draws `view` into `pane`, a rectangle of `dc`, from `full` (the photo's full
    // decode, or null while it is not there). Draws nothing outside `pane`.
    void paint(wxDC& dc, const LoupeView& view, const wxRect& pane, const FullImage* full);

private:
    // The decode to draw from at the view's scale: `full`, or its shrunk copy.
    const FullImage& _source(const LoupeView& view, const FullImage& full);
    void _paint_preview(wxDC& dc, const LoupeView& view, const wxRect& pane);

    std::string _path;
    wxBitmap _preview;
    std::optional<std::optional<wxSize>> _size;
    std::shared_ptr<const FullImage> _shrunk;
    int _shrunk_factor = 0;
};

}  // namespace orvanta
