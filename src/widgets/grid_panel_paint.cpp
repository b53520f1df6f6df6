// GridPanel's painting: the visible rows, each cell's status frame, thumbnail and
// check box, and the bitmaps made from the loader's images.

#include <string_view>
#include <unordered_set>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "saving/analysis_findings.h"
#include "widgets/frame_drawing.h"
#include "widgets/review_badges.h"
#include "widgets/grid_panel.h"

namespace orvanta {

namespace {

wxBitmap to_bitmap(const RgbImage& image) {
    // The image stays the cache's: wxImage borrows the bytes, wxBitmap copies them.
    wxImage borrowed(image.width(), image.height(), const_cast<unsigned char*>(image.data()), true);
    return wxBitmap(borrowed);
}

}  // namespace

void GridPanel::on_paint(wxPaintEvent& /*event*/) {
    // Buffered by wxWidgets only where the toolkit does not already paint every
    // window into a back buffer (GTK 3 does): a second buffer of our own would cost
    // a copy of the whole window per repaint.
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    paint(dc);
}

void GridPanel::paint(wxDC& dc) {
    _theme = &get_theme_settings(_app_config.theme());
    _limits = _app_config.analysis_limits();
    dc.SetBackground(wxBrush(_theme->at("bg")));
    dc.Clear();
    if (_photos.empty()) return;

    const int first_pixel_row = GetViewStart().y * SCROLL_RATE;
    const RowRange shown = _geometry.visible_rows(first_pixel_row, GetClientSize().y, _rows);
    if (!_placeholder.IsOk()) make_placeholder();

    const int first = shown.start * _cols;
    const int end = std::min(static_cast<int>(_photos.size()), shown.end * _cols);
    std::unordered_set<std::string> visible;
    for (int i = first; i < end; ++i) visible.insert(_photos[static_cast<std::size_t>(i)]);
    _loader.cancel_except(visible);

    for (int i = first; i < end; ++i) draw_thumbnail(dc, i, _photos[static_cast<std::size_t>(i)]);

    // Bitmaps are kept only for the cells in view; the cache keeps the images.
    if (_shown.size() > visible.size()) {
        std::erase_if(_shown, [&visible](const auto& entry) { return !visible.contains(entry.first); });
    }
}

void GridPanel::draw_thumbnail(wxDC& dc, int index, const std::string& path) {
    const wxBitmap& bitmap = thumbnail_bitmap(path);
    const wxPoint thumb = _geometry.thumbnail_origin(index, _cols);
    const char* status = _statuses.colour_key(path);
    if (std::string_view(status) != "bg") {
        // The frame is the cell's own colour showing around the thumbnail (an
        // outline in the same colour would only spill over the neighbours). The
        // background is already there for a photo without status.
        const wxRect cell(_geometry.cell_origin(index, _cols), wxSize(cell_size, cell_size));
        fill_around(dc, cell, wxRect(thumb, bitmap.GetSize()), _theme->at(status));
    }
    dc.DrawBitmap(bitmap, thumb);
    if (index == _photo_manager.current_index()) draw_focus_ring(dc, wxRect(thumb, bitmap.GetSize()), *_theme);
    if (std::string_view(status) == "amber") {
        // Flagged and not decided: why, from the findings (no look at the file here).
        if (const PhotoFindings* findings = _findings.store().find(path)) {
            draw_review_badges(dc, wxRect(thumb, bitmap.GetSize()), review_reasons(*findings, _limits));
        }
    }

    // The same box that a click toggles.
    const wxRect box = _geometry.check_box(index, _cols);
    if (selection_manager.is_checked(path)) {
        dc.SetBrush(wxBrush(_theme->at("green")));
        dc.SetPen(wxPen(*wxWHITE, 2));
        dc.DrawRectangle(box);
        if (!_check_font.IsOk()) {
            _check_font = dc.GetFont();
            _check_font.SetPointSize(14);
            _check_font.MakeBold();
        }
        dc.SetFont(_check_font);
        dc.SetTextForeground(*wxWHITE);
        dc.DrawText(wxString::FromUTF8("\u2713"), box.x + 8, box.y + 4);
    } else {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawRectangle(box);
    }
}

const wxBitmap& GridPanel::thumbnail_bitmap(const std::string& path) {
    const ThumbnailCache::Image image = _loader.fetch(path);
    if (!image || image->empty()) return _placeholder;
    ShownThumbnail& shown = _shown[path];
    if (shown.source != image) {
        shown.source = image;
        shown.bitmap = to_bitmap(*image);
    }
    return shown.bitmap;
}

void GridPanel::make_placeholder() {
    // Made once, in the theme of the first paint, and kept across theme changes.
    const bool dark = get_actual_theme_name(_app_config.theme()) == ThemeNames::DARK;
    const std::uint8_t grey = dark ? 50 : 200;
    RgbImage square = RgbImage::filled(thumbnail_size, thumbnail_size, grey, grey, grey);
    _placeholder = wxBitmap(square.release_to_wx_image());
}

}  // namespace orvanta
