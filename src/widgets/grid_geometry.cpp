#include "widgets/grid_geometry.h"

#include <algorithm>

namespace orvanta {

namespace {
// Division rounded toward minus infinity; pixel rows above the first cell are negative.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

GridGeometry::GridGeometry(int thumbnail_size, int padding)
    : _thumbnail_size(thumbnail_size), _padding(padding), _cell_size(thumbnail_size + padding) {}

int GridGeometry::columns_for_width(int client_width) const { return std::max(1, client_width / _cell_size); }

int GridGeometry::rows_for(int photo_count, int cols) {
    if (photo_count <= 0 || cols <= 0) return 0;
    return (photo_count + cols - 1) / cols;
}

RowRange GridGeometry::visible_rows(int first_pixel_row, int client_height, int rows) const {
    if (rows <= 0 || client_height <= 0) return {};
    // Row r is drawn over [r * cell + shift, (r + 1) * cell + shift): the rows that
    // hold the view's first and last pixel rows bound what is seen.
    const int shift = _padding / 2;
    const int start = std::max(0, floor_div(first_pixel_row - shift, _cell_size));
    const int last = floor_div(first_pixel_row + client_height - 1 - shift, _cell_size);
    const int end = std::min(rows, last + 1);
    return start < end ? RowRange{start, end} : RowRange{};
}

int GridGeometry::max_visible_cells(int client_height, int cols) const {
    if (client_height <= 0) return 0;
    // A view cut through two rows shows one more row than fits whole.
    return std::max(1, cols) * ((client_height + _cell_size - 2) / _cell_size + 1);
}

wxPoint GridGeometry::cell_origin(int index, int cols) const {
    const int shift = _padding / 2;
    return {(index % cols) * _cell_size + shift, (index / cols) * _cell_size + shift};
}

wxPoint GridGeometry::thumbnail_origin(int index, int cols) const {
    return cell_origin(index, cols) + wxPoint(BORDER_WIDTH, BORDER_WIDTH);
}

wxRect GridGeometry::check_box(int index, int cols) const {
    const wxPoint thumb = thumbnail_origin(index, cols);
    return {thumb.x + _thumbnail_size - CHECK_BOX_SIZE, thumb.y, CHECK_BOX_SIZE, CHECK_BOX_SIZE};
}

std::optional<int> GridGeometry::hit_test(wxPoint point, int cols, int photo_count) const {
    if (point.x < 0 || point.y < 0 || cols <= 0) return std::nullopt;
    const int col = point.x / _cell_size;
    const int row = point.y / _cell_size;
    if (col >= cols) return std::nullopt;
    const long long index = static_cast<long long>(row) * cols + col;
    if (index >= photo_count) return std::nullopt;
    return static_cast<int>(index);
}

bool GridGeometry::in_check_box(wxPoint point, int index, int cols) const {
    const wxRect box = check_box(index, cols);
    // wxRect::Contains counts the right and bottom edges out, as wanted.
    return box.Contains(point);
}

}  // namespace orvanta
