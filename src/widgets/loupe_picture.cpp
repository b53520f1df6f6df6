/*
 * Draws the part of one photo that a loupe view covers, from whichever image of it is at hand.
 * paint() takes the full decode, or a shrunk copy of it, when there is a decode and a cairo
 * context; otherwise it falls back to the preview bitmap. Both routes measure their source in
 * source pixels per photo pixel and pass through place(), so they agree on the spot. The cached
 * size and shrunk copy belong to the current path, and set() drops them when the path changes.
 */
#include "widgets/loupe_picture.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "imaging/image_loader.h"

namespace orvanta {

namespace {

// The part of a photo of `per_photo_pixel` source pixels per photo pixel that
// holds the photo pixels in view, rounded outwards, and where it lands in the pane.
struct Placed {
    wxRect part;
    wxPoint position;
    double to_screen = 0;
};

// For example, a 1500-pixel preview of a 6000-pixel photo has 0.25 source pixels per photo pixel.
// A view starting at photo column 1001 starts at source column floor(250.25) = 250, which is photo
// column 1000, so at scale 2 it lands 2 screen pixels left of the view's edge and each source
// pixel is drawn 8 wide.
std::optional<Placed> place(const LoupeView& view, const wxRect& pane, wxSize source, double per_photo_pixel) {
    const wxRect shown = visible_source(view, pane.GetSize());
    if (per_photo_pixel <= 0 || shown.IsEmpty()) return std::nullopt;
    const int left = static_cast<int>(std::floor(shown.x * per_photo_pixel));
    const int top = static_cast<int>(std::floor(shown.y * per_photo_pixel));
    // GetRight() is the last column inside the rectangle, hence the + 1; the minimum keeps the
    // outward rounding within the source.
    const int right = std::min(source.x, static_cast<int>(std::ceil((shown.GetRight() + 1) * per_photo_pixel)));
    const int bottom = std::min(source.y, static_cast<int>(std::ceil((shown.GetBottom() + 1) * per_photo_pixel)));
    if (right <= left || bottom <= top) return std::nullopt;
    const PhotoPoint at = to_pane(view, pane.GetSize(), {left / per_photo_pixel, top / per_photo_pixel});
    return Placed{wxRect(left, top, right - left, bottom - top),
                  wxPoint(pane.x + static_cast<int>(std::lround(at.x)), pane.y + static_cast<int>(std::lround(at.y))),
                  view.scale / per_photo_pixel};
}

}  // namespace

FullPhotos::Work full_photo_work(FullDecoder decoder) {
    return [decoder = std::move(decoder)](const std::string& path) {
        // A failed decode, an empty image, becomes a null pointer, which paint() treats as not
        // there.
        auto image = std::make_shared<const FullImage>(decoder(path));
        std::shared_ptr<const FullImage> result = image->empty() ? nullptr : image;
        return std::function<std::shared_ptr<const FullImage>()>([result] { return result; });
    };
}

void LoupePicture::set(const std::string& path, const wxBitmap& preview) {
    if (path != _path) {
        _size.reset();
        _shrunk.reset();
    }
    _path = path;
    _preview = preview;
}

std::optional<wxSize> LoupePicture::size() {
    if (!_size) {
        // The outer optional records that the read was tried, so a failure is remembered too and
        // the file is not read again.
        const auto read = _path.empty() ? std::nullopt : upright_size(_path);
        _size = read ? std::optional<wxSize>(wxSize(read->width, read->height)) : std::nullopt;
    }
    return *_size;
}

const FullImage& LoupePicture::_source(const LoupeView& view, const FullImage& full) {
    // The scales below 1:1 are 1:2 and 1:4: whole blocks of pixels.
    const int factor = view.scale >= 1.0 ? 1 : static_cast<int>(std::lround(1.0 / view.scale));
    if (factor <= 1) return full;
    // The copy is recognised by its factor alone; set() is what keeps it from outliving its photo.
    if (!_shrunk || _shrunk_factor != factor) {
        _shrunk = std::make_shared<const FullImage>(shrunk(full, factor));
        _shrunk_factor = factor;
    }
    return _shrunk->empty() ? full : *_shrunk;
}

void LoupePicture::paint(wxDC& dc, const LoupeView& view, const wxRect& pane, const FullImage* full) {
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    auto* cairo = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (!full || !cairo) {
        _paint_preview(dc, view, pane);
        return;
    }
    const FullImage& source = _source(view, *full);
    // Measured from the actual width, so it also holds when _source() falls back to the full
    // image.
    const double per_photo_pixel = static_cast<double>(source.width()) / view.photo.x;
    const auto placed = place(view, pane, {source.width(), source.height()}, per_photo_pixel);
    if (!placed) return;
    // A surface over just the rows and columns in view: cairo reads nothing else.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<unsigned char*>(source.pixel(placed->part.x, placed->part.y)), CAIRO_FORMAT_RGB24,
        placed->part.width, placed->part.height, source.stride());
    cairo_save(cairo);
    cairo_rectangle(cairo, pane.x, pane.y, pane.width, pane.height);
    cairo_clip(cairo);
    // Translate before scale: the position is in screen pixels and must not be enlarged.
    cairo_translate(cairo, placed->position.x, placed->position.y);
    cairo_scale(cairo, placed->to_screen, placed->to_screen);
    cairo_set_source_surface(cairo, surface, 0, 0);
    // Real pixels are magnified as squares.
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cairo, 0, 0, placed->part.width, placed->part.height);
    cairo_fill(cairo);
    cairo_restore(cairo);
    // The surface borrows the decode's bytes; the restore above has already let go of it as the
    // source.
    cairo_surface_destroy(surface);
}

void LoupePicture::_paint_preview(wxDC& dc, const LoupeView& view, const wxRect& pane) {
    if (!_preview.IsOk()) return;
    const double per_photo_pixel = static_cast<double>(_preview.GetWidth()) / view.photo.x;
    const auto placed = place(view, pane, _preview.GetSize(), per_photo_pixel);
    if (!placed) return;
    const wxSize size(static_cast<int>(std::lround(placed->part.width * placed->to_screen)),
                      static_cast<int>(std::lround(placed->part.height * placed->to_screen)));
    if (size.x <= 0 || size.y <= 0) return;
    // The enlarged stand-in, smoothed; the bitmap keeps what the screen draws
    // from, so later repaints only scale the part in view.
    wxDCClipper clip(dc, pane);
    wxMemoryDC source_dc;
    source_dc.SelectObjectAsSource(_preview);
    dc.StretchBlit(placed->position, size, &source_dc, placed->part.GetPosition(), placed->part.GetSize());
}

}  // namespace orvanta
