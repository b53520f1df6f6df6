/*
 * Checks three geometry helpers with plain values and no window: one places a zoomed bitmap in a
 * pane, one turns wheel rotation into whole steps, and one applies such steps to a zoom factor.
 */
#include <gtest/gtest.h>

#include "widgets/photo_view_geometry.h"

using namespace orvanta;

TEST(PhotoViewGeometry, ThePhotoIsZoomedFittedAndCentred) {
    struct Case {
        wxSize bitmap;
        double zoom;
        wxSize pane;
        std::optional<PhotoPlacement> expected;
    };
    // At zoom 2 a 1000 x 500 bitmap would be 2000 x 1000, too wide for 1600, so it shrinks by 0.8
    // to 1600 x 800 and sits (1000 - 800) / 2 = 100 down.
    for (const Case& c : {
             Case{{1000, 500}, 1.0, {1600, 1000}, PhotoPlacement{{1000, 500}, {300, 250}}},
             Case{{1000, 500}, 2.0, {1600, 1000}, PhotoPlacement{{1600, 800}, {0, 100}}},
             Case{{2000, 2000}, 1.0, {1600, 1000}, PhotoPlacement{{1000, 1000}, {300, 0}}},  // fitted
             Case{{2000, 2000}, 8.0, {1600, 1000}, PhotoPlacement{{1000, 1000}, {300, 0}}},  // no bigger than the pane
             Case{{1000, 500}, 0.1, {1600, 1000}, PhotoPlacement{{100, 50}, {750, 475}}},
             Case{{3, 3}, 0.1, {1600, 1000}, std::nullopt},  // shrinks to nothing
             Case{{1000, 500}, 1.0, {0, 1000}, std::nullopt},
             Case{{1001, 500}, 1.0, {1600, 1000}, PhotoPlacement{{1001, 500}, {299, 250}}},  // rounded down
             Case{{1999, 1333}, 3.0, {1366, 911}, PhotoPlacement{{1366, 910}, {0, 0}}},
         }) {
        EXPECT_EQ(place_photo(c.bitmap, c.zoom, c.pane), c.expected)
            << c.bitmap.x << "x" << c.bitmap.y << " at " << c.zoom << " in " << c.pane.x << "x" << c.pane.y;
    }
}

// A third of a notch backwards already counts as -1, while a third forwards is still 0. A zero
// notch size gives 0 steps instead of a division by zero.
TEST(PhotoViewGeometry, WheelStepsRoundTowardMinusInfinity) {
    EXPECT_EQ(wheel_steps(120, 120), 1);
    EXPECT_EQ(wheel_steps(-120, 120), -1);
    EXPECT_EQ(wheel_steps(40, 120), 0);
    EXPECT_EQ(wheel_steps(-40, 120), -1);
    EXPECT_EQ(wheel_steps(360, 120), 3);
    EXPECT_EQ(wheel_steps(120, 0), 0);
}

TEST(PhotoViewGeometry, ZoomStaysBetweenItsLimits) {
    double zoom = 1.0;
    // Two steps from 1.0 give 1.21, so a step multiplies by 1.1. Twenty-five of them would reach
    // about 10.8, which is why the limit of 8.0 must hold here.
    for (int notch = 0; notch < 25; ++notch) zoom = zoom_after_steps(zoom, 1);
    EXPECT_DOUBLE_EQ(zoom, 8.0);
    EXPECT_DOUBLE_EQ(zoom_after_steps(1.0, -100), 0.1);
    EXPECT_NEAR(zoom_after_steps(1.0, 2), 1.21, 1e-12);
}
