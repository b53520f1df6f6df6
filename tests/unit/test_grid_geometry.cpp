/*
 * Pins down the arithmetic that places photos in a scrolling grid, and the set of checked photos.
 * A width gives a column count, which rows_for, the cell positions and the hit tests then take as
 * an argument, so they agree only when given the same count. Cells repeat at 170 pixels; drawing
 * starts 5 pixels in, while hit_test divides from 0.
 */
#include <gtest/gtest.h>

#include <optional>

#include "widgets/grid_geometry.h"
#include "widgets/grid_selection_manager.h"

using namespace orvanta;

TEST(GridGeometry, ColumnsAndRows) {
    const GridGeometry grid;  // 160 + 10
    EXPECT_EQ(grid.cell_size(), 170);
    struct Case {
        int width, photos, cols, rows;
    };
    // Columns are the whole cells that fit, but at least one: 509 / 170 gives 2, while 100 and 0
    // still give 1, so rows_for has no zero to divide by. Rows round up: 100000 / 11 is 9090.9,
    // hence 9091.
    for (const Case c : {Case{1000, 7, 5, 2}, Case{510, 7, 3, 3}, Case{509, 7, 2, 4}, Case{100, 7, 1, 7},
                         Case{0, 7, 1, 7}, Case{1920, 0, 11, 0}, Case{1920, 100000, 11, 9091}}) {
        const int cols = grid.columns_for_width(c.width);
        EXPECT_EQ(cols, c.cols) << "width " << c.width;
        EXPECT_EQ(GridGeometry::rows_for(c.photos, cols), c.rows) << "width " << c.width;
    }
}

TEST(GridGeometry, VisibleRowsAreThoseWhoseDrawnCellsMeetTheView) {
    const GridGeometry grid;
    struct Case {
        int top, height, rows;
        // Half-open: {1, 2} is row 1 alone, and {0, 0} stands for no rows.
        RowRange expected;
    };
    for (const Case c : {
             Case{0, 1080, 100, {0, 7}},
             Case{0, 1020, 100, {0, 6}},    // row 6 is drawn from 1025 on
             Case{0, 1021, 100, {0, 6}},
             Case{0, 1026, 100, {0, 7}},
             Case{170, 170, 100, {0, 2}},   // the last 5 pixels of row 0's frame show at the top
             Case{175, 170, 100, {1, 2}},
             Case{0, 1080, 3, {0, 3}},      // fewer rows than fit
             Case{0, 1080, 0, {0, 0}},
             Case{0, 0, 10, {0, 0}},
             Case{5000, 500, 10, {0, 0}},   // scrolled past the end
         }) {
        EXPECT_EQ(grid.visible_rows(c.top, c.height, c.rows), c.expected) << c.top << "+" << c.height;
    }
    // A view cut through two rows shows one more than fits whole.
    EXPECT_EQ(grid.max_visible_cells(1020, 11), 7 * 11);
    // 1080 / 170 is 6.35, rounded up to 7, plus one for a row cut at the top: 8.
    EXPECT_EQ(grid.max_visible_cells(1080, 11), 8 * 11);
}

TEST(GridGeometry, CellThumbnailAndCheckBoxPlaces) {
    const GridGeometry grid;
    EXPECT_EQ(grid.cell_origin(0, 3), wxPoint(5, 5));
    // Index 4 in 3 columns is row 1, column 1, so each coordinate is 5 + 170; the thumbnail sits 4
    // pixels further in.
    EXPECT_EQ(grid.cell_origin(4, 3), wxPoint(175, 175));
    EXPECT_EQ(grid.thumbnail_origin(4, 3), wxPoint(179, 179));
    // Right edge at the thumbnail square's right edge, top at its top.
    EXPECT_EQ(grid.check_box(4, 3), wxRect(179 + 128, 179, 32, 32));
}

TEST(GridGeometry, HitTest) {
    const GridGeometry grid;
    struct Case {
        wxPoint point;
        int cols, photos;
        std::optional<int> expected;
    };
    // Negative points need their own check, since -1 / 170 truncates to 0 in C++ and would land in
    // column 0.
    for (const Case c : {
             Case{{0, 0}, 3, 7, 0},
             Case{{169, 169}, 3, 7, 0},
             Case{{170, 0}, 3, 7, 1},
             Case{{509, 339}, 3, 7, 5},
             Case{{10, 345}, 3, 7, 6},              // the last row's one cell
             Case{{175, 345}, 3, 7, std::nullopt},  // below the last photo
             Case{{515, 10}, 3, 7, std::nullopt},   // right of the last column, though index 3 exists
             Case{{100, 600}, 3, 7, std::nullopt},
             Case{{-1, 10}, 3, 7, std::nullopt},
             Case{{10, 10}, 3, 0, std::nullopt},    // empty grid
         }) {
        EXPECT_EQ(grid.hit_test(c.point, c.cols, c.photos), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST(GridGeometry, CheckBoxHitsIncludeLeftAndTopEdgesOnly) {
    const GridGeometry grid;
    const wxRect box = grid.check_box(1, 3);  // (307, 9) 32x32
    EXPECT_TRUE(grid.in_check_box(box.GetTopLeft(), 1, 3));
    EXPECT_TRUE(grid.in_check_box({box.x + 31, box.y + 31}, 1, 3));
    EXPECT_FALSE(grid.in_check_box({box.x + 32, box.y + 10}, 1, 3));
    EXPECT_FALSE(grid.in_check_box({box.x + 10, box.y + 32}, 1, 3));
    EXPECT_FALSE(grid.in_check_box({box.x - 1, box.y + 10}, 1, 3));
    EXPECT_FALSE(grid.in_check_box({box.x + 10, box.y - 1}, 1, 3));
    EXPECT_FALSE(grid.in_check_box(box.GetTopLeft(), 0, 3)) << "another cell's box";
}

TEST(GridSelectionManager, ToggleClearAndSelectAll) {
    GridSelectionManager checks;
    checks.toggle("a");
    checks.toggle("b");
    checks.toggle("a");
    EXPECT_FALSE(checks.is_checked("a"));
    EXPECT_TRUE(checks.is_checked("b"));
    // "b" is already checked, so adding "b" and "c" leaves two entries, not three.
    checks.select_all({"b", "c"});
    EXPECT_EQ(checks.size(), 2u) << "select_all adds and never removes";
    EXPECT_TRUE(checks.is_checked("c"));
    checks.clear();
    EXPECT_TRUE(checks.get_checked().empty());
}
