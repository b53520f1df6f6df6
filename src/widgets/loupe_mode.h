#pragma once
// The single view's loupe: the current photo at one of the loupe's scales, from
// its full-resolution decode, panned with the mouse or the keys. Until the full
// decode of a photo arrives, the single view's smaller decode is drawn enlarged
// to the same place, so the real pixels replace it without a jump.
//
// Owned by the single-photo view; user-interface thread only. The full-resolution
// decodes run on the workers of `FullPhotos` (this object's own): while the
// loupe is open it keeps the current photo and its two neighbours, at most three,
// and drops them all when the loupe closes. `repaint` is called when a decode the
// loupe waits for arrives; never after this object is gone.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "widgets/loupe_geometry.h"
#include "widgets/loupe_picture.h"

class wxDC;

namespace orvanta {

class LoupeMode {
public:
    static constexpr std::size_t FULL_PHOTOS_KEPT = 3;

    explicit LoupeMode(std::function<void()> repaint, FullDecoder full_decoder = load_full_image);

    bool is_open() const { return _view.has_value(); }
    const std::optional<LoupeView>& view() const { return _view; }

    // The photo on display (`path`, its single-view bitmap `preview`) and the
    // photos that may come next, in the order they are likely wanted. A new photo
    // keeps the scale and the relative spot.
    void show(wxSize pane, const std::string& path, const wxBitmap& preview,
              const std::vector<std::string>& neighbours);
    // Opens on the photo point under `pointer` (drawn as `fitted`), or on the
    // photo's centre. False when there is no photo or its size cannot be read.
    bool open_at(wxSize pane, const PhotoPlacement& fitted, wxPoint pointer);
    bool open_centred(wxSize pane);
    void close();

    void pan(wxSize pane, wxPoint delta);
    void step_scale(wxSize pane, int steps, std::optional<wxPoint> anchor = std::nullopt);
    // After a resize: the same centre, kept within the photo.
    void fit_to(wxSize pane);

    // Draws the view into a pane of `pane` size; the background is already cleared.
    void paint(wxDC& dc, wxSize pane);

    // Whether the real pixels of the photo on display have arrived, for tests.
    bool has_full_resolution() const;

private:
    void _want_full_photos();

    std::function<void()> _repaint;
    LoupePicture _picture;
    std::vector<std::string> _neighbours;
    std::optional<LoupeView> _view;
    FullPhotos _full;
};

}  // namespace orvanta
