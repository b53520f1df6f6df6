#include <gtest/gtest.h>

#include <cmath>

#include "widgets/loupe_geometry.h"

using namespace orvanta;

namespace {

const wxSize PHOTO{6000, 4000};
const wxSize PANE{1600, 1000};
// The fitted view of PHOTO in PANE: 1500 x 1000 at (50, 0).
const PhotoPlacement FITTED{{1500, 1000}, {50, 0}};

void expect_near(PhotoPoint actual, PhotoPoint expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
}

}  // namespace

TEST(LoupeGeometry, OpeningByMouseKeepsThePhotoPointUnderThePointer) {
    for (const wxPoint pointer : {wxPoint{800, 500}, wxPoint{400, 300}, wxPoint{1200, 700}, wxPoint{801, 333}}) {
        const PhotoPoint under{(pointer.x - 50) * 4.0, pointer.y * 4.0};
        const LoupeView view = open_loupe_at(PHOTO, PANE, FITTED, pointer);
        EXPECT_EQ(view.scale, 1.0);
        expect_near(to_pane(view, PANE, under), {double(pointer.x), double(pointer.y)},
                    "pointer " + std::to_string(pointer.x) + "," + std::to_string(pointer.y));
    }
    // By key: the photo's centre at the pane's centre.
    const LoupeView centred = open_loupe_centred(PHOTO, PANE);
    expect_near(to_pane(centred, PANE, {3000, 2000}), {800, 500}, "centred");
}

TEST(LoupeGeometry, ThePanStopsAtThePhotosEdges) {
    const LoupeView view = open_loupe_centred(PHOTO, PANE);
    struct Case {
        wxPoint drag;
        wxRect expected;
    };
    for (const Case& c : {
             Case{{100000, 100000}, {0, 0, 1600, 1000}},        // dragged far right and down: the top-left corner
             Case{{-100000, -100000}, {4400, 3000, 1600, 1000}},  // the bottom-right corner
             Case{{100, -50}, {2100, 1550, 1600, 1000}},          // within the photo: moves with the pointer
         }) {
        EXPECT_EQ(visible_source(panned(view, PANE, c.drag), PANE), c.expected) << c.drag.x << "," << c.drag.y;
    }
    // At the edge the photo's corner sits exactly on the pane's corner: nothing beyond it shows.
    const LoupeView corner = panned(view, PANE, {100000, 100000});
    expect_near(photo_origin(corner, PANE), {0, 0}, "corner");

    // A photo smaller than the pane at this scale stays centred, however it is dragged.
    const LoupeView small = open_loupe_centred({1200, 3000}, PANE);
    const LoupeView dragged = panned(small, PANE, {500, 0});
    EXPECT_DOUBLE_EQ(photo_origin(dragged, PANE).x, 200.0);
}

TEST(LoupeGeometry, ScaleStepsKeepTheAnchorAndStopAtTheEnds) {
    const LoupeView view = open_loupe_at(PHOTO, PANE, FITTED, {800, 500});
    const wxPoint anchor{900, 600};
    const PhotoPoint under = to_photo(view, PANE, {900, 600});
    const LoupeView up = zoomed(view, PANE, 1, anchor);
    EXPECT_EQ(up.scale, 2.0);
    expect_near(to_pane(up, PANE, under), {900, 600}, "2:1 keeps the anchor");
    EXPECT_EQ(zoomed(up, PANE, 1).scale, 2.0) << "2:1 is the last step";
    const LoupeView down = zoomed(view, PANE, -2);
    EXPECT_EQ(down.scale, 0.25);
    EXPECT_EQ(zoomed(down, PANE, -1).scale, 0.25) << "1:4 is the first step";
    // At 1:4 the whole 6000 x 4000 photo is 1500 x 1000: it fits and is centred.
    expect_near(photo_origin(down, PANE), {50, 0}, "1:4 fits");
    EXPECT_EQ(scale_label(0.25), "1:4");
    EXPECT_EQ(scale_label(0.5), "1:2");
    EXPECT_EQ(scale_label(1.0), "1:1");
    EXPECT_EQ(scale_label(2.0), "2:1");
}

TEST(LoupeGeometry, TheNextPhotoKeepsTheScaleAndTheRelativeSpot) {
    const LoupeView view = zoomed(panned(open_loupe_centred(PHOTO, PANE), PANE, {600, 300}), PANE, 1);
    const LoupeView next = carried_to(view, {3000, 2000}, PANE);
    EXPECT_EQ(next.scale, view.scale);
    EXPECT_EQ(next.photo, wxSize(3000, 2000));
    expect_near(next.centre, {view.centre.x / 2, view.centre.y / 2}, "same relative spot");
    // A spot that lies beyond the next photo's edges at this scale is clamped.
    const LoupeView edge = carried_to(panned(view, PANE, {100000, 0}), {6000, 400}, PANE);
    EXPECT_DOUBLE_EQ(edge.centre.x, 400.0) << "held at the left edge";
    EXPECT_DOUBLE_EQ(edge.centre.y, 200.0) << "a photo lower than the pane at this scale is centred";
}
