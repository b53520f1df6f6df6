#pragma once
// The arithmetic of the thumbnail grid, in the grid's virtual (unscrolled)
// pixels: columns and rows, which rows a view shows, where a cell, its thumbnail
// and its check box are drawn, and which photo a point hits. Plain values, no
// window: any thread may use it.
//
// Cells are drawn shifted by half the padding, so that the frames of the first
// row and column are not cut by the window's edge; hits are counted on the
// unshifted pitch, starting at 0.

#include <optional>

#include <wx/gdicmn.h>

namespace orvanta {

// The rows [start, end) that a view shows.
struct RowRange {
    int start = 0;
    int end = 0;
    bool operator==(const RowRange&) const = default;
};

class GridGeometry {
public:
    // Width of the status frame, so also the thumbnail's inset in its cell.
    static constexpr int BORDER_WIDTH = 4;
    static constexpr int CHECK_BOX_SIZE = 32;
    // The grid's cells: a square of this many pixels for the thumbnail, and this
    // much room between neighbouring thumbnails.
    static constexpr int THUMBNAIL_SIZE = 160;
    static constexpr int PADDING = 10;

    explicit GridGeometry(int thumbnail_size = THUMBNAIL_SIZE, int padding = PADDING);

    int thumbnail_size() const { return _thumbnail_size; }
    int padding() const { return _padding; }
    int cell_size() const { return _cell_size; }

    // At least one column, however narrow the window.
    int columns_for_width(int client_width) const;
    static int rows_for(int photo_count, int cols);

    // The rows whose drawn cells meet the view that starts at `first_pixel_row`
    // and is `client_height` high; empty when nothing is shown.
    RowRange visible_rows(int first_pixel_row, int client_height, int rows) const;
    // The most cells that a view of this height can show at once.
    int max_visible_cells(int client_height, int cols) const;

    // Top-left corner of the drawn cell of photo `index`.
    wxPoint cell_origin(int index, int cols) const;
    // Where the thumbnail's top-left corner goes.
    wxPoint thumbnail_origin(int index, int cols) const;
    // The check box: its right edge is the right edge of the thumbnail's square.
    wxRect check_box(int index, int cols) const;

    // The photo under the point, if any: nothing right of the last column, past
    // the last photo, or at negative coordinates.
    std::optional<int> hit_test(wxPoint point, int cols, int photo_count) const;
    // Whether the point lies in the check box of photo `index` (left and top
    // edges in, right and bottom edges out).
    bool in_check_box(wxPoint point, int index, int cols) const;

private:
    int _thumbnail_size;
    int _padding;
    int _cell_size;
};

}  // namespace orvanta
