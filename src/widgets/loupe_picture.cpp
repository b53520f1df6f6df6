#include "widgets/loupe_picture.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "imaging/image_loader.h"

namespace orvanta {

PhotoDecoder full_resolution_decoder() {
    return [](const std::string& path, int /*size*/) { return load_full_resolution(path); };
}

void LoupePicture::set(const std::string& path, const wxBitmap& preview) {
    if (path != _path) {
        _size.reset();
        _shrunk = wxBitmap();
    }
    _path = path;
    _preview = preview;
}

std::optional<wxSize> LoupePicture::size() {
    if (!_size) {
        const auto read = _path.empty() ? std::nullopt : upright_size(_path);
        _size = read ? std::optional<wxSize>(wxSize(read->width, read->height)) : std::nullopt;
    }
    return *_size;
}

const wxBitmap& LoupePicture::_source(const LoupeView& view, const wxBitmap* full, double& per_photo_pixel) {
    if (!full) {
        per_photo_pixel = _preview.IsOk() ? static_cast<double>(_preview.GetWidth()) / view.photo.x : 0;
        return _preview;
    }
    if (view.scale >= 1.0) {
        per_photo_pixel = static_cast<double>(full->GetWidth()) / view.photo.x;
        return *full;
    }
    if (_shrunk_scale != view.scale || !_shrunk.IsOk()) {
        const int width = std::max(1, static_cast<int>(std::lround(full->GetWidth() * view.scale)));
        const int height = std::max(1, static_cast<int>(std::lround(full->GetHeight() * view.scale)));
        _shrunk = wxBitmap(full->ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_BOX_AVERAGE));
        _shrunk_scale = view.scale;
    }
    per_photo_pixel = static_cast<double>(_shrunk.GetWidth()) / view.photo.x;
    return _shrunk;
}

void LoupePicture::paint(wxDC& dc, const LoupeView& view, const wxRect& pane, const wxBitmap* full) {
    double per_photo_pixel = 0;
    const wxBitmap& source = _source(view, full, per_photo_pixel);
    const wxRect shown = visible_source(view, pane.GetSize());
    if (!source.IsOk() || per_photo_pixel <= 0 || shown.IsEmpty()) return;
    // The part of the source that holds the photo pixels in view, rounded outwards.
    const int left = static_cast<int>(std::floor(shown.x * per_photo_pixel));
    const int top = static_cast<int>(std::floor(shown.y * per_photo_pixel));
    const int right = std::min(source.GetWidth(), static_cast<int>(std::ceil((shown.GetRight() + 1) * per_photo_pixel)));
    const int bottom =
        std::min(source.GetHeight(), static_cast<int>(std::ceil((shown.GetBottom() + 1) * per_photo_pixel)));
    if (right <= left || bottom <= top) return;
    const wxRect part(left, top, right - left, bottom - top);
    const double to_screen = view.scale / per_photo_pixel;
    const PhotoPoint at = to_pane(view, pane.GetSize(), {left / per_photo_pixel, top / per_photo_pixel});
    const wxPoint position(pane.x + static_cast<int>(std::lround(at.x)), pane.y + static_cast<int>(std::lround(at.y)));
    wxDCClipper clip(dc, pane);
    if (std::abs(to_screen - 1.0) < 1e-9) {
        wxMemoryDC source_dc;
        source_dc.SelectObjectAsSource(source);
        dc.Blit(position, part.GetSize(), &source_dc, part.GetPosition());
        return;
    }
    const wxSize size(static_cast<int>(std::lround(part.width * to_screen)),
                      static_cast<int>(std::lround(part.height * to_screen)));
    if (size.x <= 0 || size.y <= 0) return;
    // Real pixels are magnified as squares; the enlarged stand-in is smoothed.
    const auto quality = per_photo_pixel >= 1.0 ? wxIMAGE_QUALITY_NORMAL : wxIMAGE_QUALITY_BILINEAR;
    const wxImage piece = source.GetSubBitmap(part).ConvertToImage();
    dc.DrawBitmap(wxBitmap(piece.Scale(size.x, size.y, quality)), position);
}

}  // namespace orvanta
