// GridPanel's painting: the visible rows, each cell's status frame, thumbnail and
// check box, and the bitmaps made from the loader's images.

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "widgets/grid_panel.h"

namespace orvanta {

namespace {

// The status colour key of each given photo, first match winning: "green" in any
// album, "red" rejected, "amber" flagged for review, else "bg". The document's
// lists are walked once each, so a paint costs the same however many photos are
// rejected or flagged.
std::unordered_map<std::string_view, const char*> status_keys(const ProjectManager& project,
                                                              const std::vector<const std::string*>& photos) {
    std::unordered_map<std::string_view, const char*> keys;
    keys.reserve(photos.size());
    for (const std::string* photo : photos) keys.emplace(*photo, project.is_selected(*photo) ? "green" : "bg");
    auto mark = [&keys](const PhotoList& list, const char* key) {
        for (const std::string& photo : list) {
            auto found = keys.find(photo);
            if (found != keys.end() && std::string_view(found->second) == "bg") found->second = key;
        }
    };
    mark(project.rejected_photos(), "red");
    mark(project.review_required_photos(), "amber");
    return keys;
}

wxBitmap to_bitmap(const RgbImage& image) {
    // The image stays the cache's: wxImage borrows the bytes, wxBitmap copies them.
    wxImage borrowed(image.width(), image.height(), const_cast<unsigned char*>(image.data()), true);
    return wxBitmap(borrowed);
}

}  // namespace

void GridPanel::on_paint(wxPaintEvent& /*event*/) {
    wxBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    paint(dc);
}

void GridPanel::paint(wxDC& dc) {
    _theme = &get_theme_settings(_app_config.theme());
    dc.SetBackground(wxBrush(_theme->at("bg")));
    dc.Clear();
    if (_photos.empty()) return;

    const int first_pixel_row = GetViewStart().y * SCROLL_RATE;
    const RowRange shown = _geometry.visible_rows(first_pixel_row, GetClientSize().y, rows);
    if (!_placeholder.IsOk()) make_placeholder();

    const int first = shown.start * cols;
    const int end = std::min(static_cast<int>(_photos.size()), shown.end * cols);
    std::vector<const std::string*> visible_photos;
    std::unordered_set<std::string> visible;
    for (int i = first; i < end; ++i) {
        visible_photos.push_back(&_photos[static_cast<std::size_t>(i)]);
        visible.insert(_photos[static_cast<std::size_t>(i)]);
    }
    _loader.cancel_except(visible);

    const auto keys = status_keys(_project_manager, visible_photos);
    for (int i = first; i < end; ++i) {
        const std::string& path = *visible_photos[static_cast<std::size_t>(i - first)];
        const wxPoint corner = _geometry.cell_origin(i, cols);
        draw_thumbnail(dc, corner.x, corner.y, path, _theme->at(keys.at(path)));
    }

    // Bitmaps are kept only for the cells in view; the cache keeps the images.
    if (_shown.size() > visible.size()) {
        std::erase_if(_shown, [&visible](const auto& entry) { return !visible.contains(entry.first); });
    }
}

void GridPanel::draw_thumbnail(wxDC& dc, int x, int y, const std::string& path, const wxColour& status) {
    // The frame is the cell's own fill showing around the thumbnail: an outline in
    // the same colour would only spill over the neighbouring cells, unevenly,
    // depending on which of them is drawn later.
    dc.SetBrush(wxBrush(status));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(x, y, cell_size, cell_size);

    const wxPoint thumb(x + GridGeometry::BORDER_WIDTH, y + GridGeometry::BORDER_WIDTH);
    dc.DrawBitmap(thumbnail_bitmap(path), thumb);

    const wxRect box(thumb.x + thumbnail_size - GridGeometry::CHECK_BOX_SIZE, thumb.y,
                     GridGeometry::CHECK_BOX_SIZE, GridGeometry::CHECK_BOX_SIZE);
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
