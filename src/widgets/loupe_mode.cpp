/*
 * Holds the loupe's state: the view, set only while the loupe is open, the current picture and the
 * full-resolution decodes. show() supplies the photo and its neighbours, and opening needs the
 * picture's size to be known. Opening, or changing photo while open, requests the full decodes;
 * painting uses the current one once it is there.
 */
#include "widgets/loupe_mode.h"

namespace orvanta {

LoupeMode::LoupeMode(std::function<void()> repaint, FullDecoder full_decoder)
    : _repaint(std::move(repaint)),
      _full(full_photo_work(std::move(full_decoder)), FULL_PHOTOS_KEPT,
            [this](const std::string& path, const std::shared_ptr<const FullImage>&) {
                // Neighbours are decoded too, but only the photo on view is worth a repaint, and
                // only while the loupe is open.
                if (_view && path == _picture.path()) _repaint();
            },
            FULL_PHOTO_WORKERS) {}

void LoupeMode::show(wxSize pane, const std::string& path, const wxBitmap& preview,
                     const std::vector<std::string>& neighbours) {
    // Compared before set() replaces the path.
    const bool other_photo = path != _picture.path();
    _picture.set(path, preview);
    _neighbours = neighbours;
    // A new preview of the same photo keeps the view as it is, and a closed loupe stays closed.
    if (!other_photo || !_view) return;
    const auto size = _picture.size();
    // Without a size the view cannot be carried over, so the loupe closes.
    if (!size) {
        close();
        return;
    }
    _view = carried_to(*_view, *size, pane);
    _want_full_photos();
}

bool LoupeMode::open_at(wxSize pane, const PhotoPlacement& fitted, wxPoint pointer) {
    const auto size = _picture.size();
    // Failing leaves the view as it was.
    if (!size) return false;
    _view = open_loupe_at(*size, pane, fitted, pointer);
    _want_full_photos();
    return true;
}

bool LoupeMode::open_centred(wxSize pane) {
    const auto size = _picture.size();
    if (!size) return false;
    _view = open_loupe_centred(*size, pane);
    _want_full_photos();
    return true;
}

void LoupeMode::close() {
    _view.reset();
    _full.retain({});
    _full.clear();
    _picture.forget_shrunk();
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
    // The current photo comes first, so its decode is requested before its neighbours'.
    std::vector<std::string> wanted{_picture.path()};
    wanted.insert(wanted.end(), _neighbours.begin(), _neighbours.end());
    _full.retain(wanted);
    for (const std::string& path : wanted) _full.decode(path);
}

bool LoupeMode::has_full_resolution() const { return _full.find(_picture.path()) != nullptr; }

void LoupeMode::paint(wxDC& dc, wxSize pane) {
    if (!_view) return;
    const auto* full = _full.find(_picture.path());
    // A null image means that the full decode is not there yet.
    _picture.paint(dc, *_view, wxRect(pane), full ? full->get() : nullptr);
}

}  // namespace orvanta
