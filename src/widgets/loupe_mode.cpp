#include "widgets/loupe_mode.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cmath>

#include "imaging/image_loader.h"

namespace orvanta {

namespace {

PhotoDecoder full_resolution_decoder() {
    return [](const std::string& path, int /*size*/) { return load_full_resolution(path); };
}

}  // namespace

LoupeMode::LoupeMode(std::function<void()> repaint, PhotoDecoder full_decoder)
    : _repaint(std::move(repaint)),
      _full(full_decoder ? std::move(full_decoder) : full_resolution_decoder(), FULL_PHOTOS_KEPT,
            [this](const std::string& path, const wxBitmap&) {
                if (_view && path == _path) _repaint();
            }) {}

void LoupeMode::show(wxSize pane, const std::string& path, const wxBitmap& preview,
                     const std::vector<std::string>& neighbours) {
    const bool other_photo = path != _path;
    _path = path;
    _preview = preview;
    _neighbours = neighbours;
    if (!other_photo) return;
    _photo_size.reset();
    if (!_view) return;
    const auto size = _size();
    if (!size) {
        close();
        return;
    }
    _view = carried_to(*_view, *size, pane);
    _want_full_photos();
}

std::optional<wxSize> LoupeMode::_size() {
    if (!_photo_size) {
        const auto read = _path.empty() ? std::nullopt : upright_size(_path);
        _photo_size = read ? std::optional<wxSize>(wxSize(read->width, read->height)) : std::nullopt;
    }
    return *_photo_size;
}

bool LoupeMode::open_at(wxSize pane, const PhotoPlacement& fitted, wxPoint pointer) {
    const auto size = _size();
    if (!size) return false;
    _view = open_loupe_at(*size, pane, fitted, pointer);
    _want_full_photos();
    return true;
}

bool LoupeMode::open_centred(wxSize pane) {
    const auto size = _size();
    if (!size) return false;
    _view = open_loupe_centred(*size, pane);
    _want_full_photos();
    return true;
}

void LoupeMode::close() {
    _view.reset();
    _full.retain({});
    _full.clear();
    _shrunk = wxBitmap();
    _shrunk_path.clear();
}

void LoupeMode::pan(wxSize pane, wxPoint delta) {
    if (_view) _view = panned(*_view, pane, delta);
}

void LoupeMode::step_scale(wxSize pane, int steps, std::optional<wxPoint> anchor) {
    if (_view) _view = zoomed(*_view, pane, steps, anchor);
}

void LoupeMode::fit_to(wxSize pane) {
    if (_view) _view = clamped(*_view, pane);
}

void LoupeMode::_want_full_photos() {
    std::vector<std::string> wanted{_path};
    wanted.insert(wanted.end(), _neighbours.begin(), _neighbours.end());
    _full.retain(wanted);
    for (const std::string& path : wanted) _full.decode(path);
}

bool LoupeMode::has_full_resolution() const { return _full.find(_path) != nullptr; }

const wxBitmap& LoupeMode::_source(double& per_photo_pixel) {
    const wxBitmap* full = _full.find(_path);
    if (!full) {
        per_photo_pixel = _preview.IsOk() ? static_cast<double>(_preview.GetWidth()) / _view->photo.x : 0;
        return _preview;
    }
    if (_view->scale >= 1.0) {
        per_photo_pixel = static_cast<double>(full->GetWidth()) / _view->photo.x;
        return *full;
    }
    // Shrinking the whole photo once costs less than shrinking the part in view at every repaint.
    if (_shrunk_path != _path || _shrunk_scale != _view->scale || !_shrunk.IsOk()) {
        const int width = std::max(1, static_cast<int>(std::lround(full->GetWidth() * _view->scale)));
        const int height = std::max(1, static_cast<int>(std::lround(full->GetHeight() * _view->scale)));
        _shrunk = wxBitmap(full->ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_BOX_AVERAGE));
        _shrunk_path = _path;
        _shrunk_scale = _view->scale;
    }
    per_photo_pixel = static_cast<double>(_shrunk.GetWidth()) / _view->photo.x;
    return _shrunk;
}

void LoupeMode::paint(wxDC& dc, wxSize pane) {
    if (!_view) return;
    double per_photo_pixel = 0;
    const wxBitmap& source = _source(per_photo_pixel);
    const wxRect shown = visible_source(*_view, pane);
    if (!source.IsOk() || per_photo_pixel <= 0 || shown.IsEmpty()) return;
    // The part of the source that holds the photo pixels in view, rounded outwards.
    const int left = static_cast<int>(std::floor(shown.x * per_photo_pixel));
    const int top = static_cast<int>(std::floor(shown.y * per_photo_pixel));
    const int right = std::min(source.GetWidth(), static_cast<int>(std::ceil((shown.GetRight() + 1) * per_photo_pixel)));
    const int bottom =
        std::min(source.GetHeight(), static_cast<int>(std::ceil((shown.GetBottom() + 1) * per_photo_pixel)));
    if (right <= left || bottom <= top) return;
    const wxRect part(left, top, right - left, bottom - top);
    const double to_screen = _view->scale / per_photo_pixel;
    const PhotoPoint at = to_pane(*_view, pane, {left / per_photo_pixel, top / per_photo_pixel});
    const wxPoint position(static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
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
