/*
 * Checks the functions behind the side-by-side view, which need no window: choosing the photos to
 * compare, moving the active pane, replacing a pane's photo and laying the panes out. A set holds
 * the photos in pane order and the index of the active pane. The functions return a new set, or an
 * empty result when there is nothing to compare.
 */
#include <gtest/gtest.h>

#include "widgets/compare_set.h"

using namespace orvanta;

namespace {
const PhotoList SHOWN{"a", "b", "c", "d", "e", "f"};
}  // namespace

TEST(CompareSet, OpensOnTheCurrentPhotoAndTheNextOrOnTheCheckedPhotosInTheOrderShown) {
    // Index 2 is "c", so "d" joins it. At index 5 there is no next photo: "e" is put in front, and
    // the active index becomes 1 to stay on "f".
    EXPECT_EQ(compare_current(SHOWN, 2), (CompareSet{{"c", "d"}, 0}));
    EXPECT_EQ(compare_current(SHOWN, 5), (CompareSet{{"e", "f"}, 1})) << "the last photo beside the one before";
    EXPECT_FALSE(compare_current({"a"}, 0)) << "one photo is nothing to compare";
    EXPECT_FALSE(compare_current(SHOWN, -1));

    // The order of checking does not matter. Of five checked photos the four shown first stay, so
    // "f" is dropped.
    EXPECT_EQ(compare_checked(SHOWN, {"e", "b"}), (CompareSet{{"b", "e"}, 0}));
    EXPECT_EQ(compare_checked(SHOWN, {"f", "e", "d", "c", "b"}), (CompareSet{{"b", "c", "d", "e"}, 0}))
        << "at most four, the first ones shown";
    EXPECT_FALSE(compare_checked(SHOWN, {"c"}));
    EXPECT_FALSE(compare_checked(SHOWN, {"c", "gone"})) << "a checked photo no longer shown is left out";
}

TEST(CompareSet, TabCyclesTheActivePaneAndAnArrowReplacesTheInactivePane) {
    const CompareSet two{{"a", "b"}, 0};
    EXPECT_EQ(with_next_active(two).active, 1u);
    EXPECT_EQ(with_next_active(with_next_active(two)).active, 0u);
    EXPECT_EQ(with_active(two, 1).active, 1u);
    EXPECT_EQ(with_active(two, 7).active, 0u) << "no such pane";

    struct Case {
        CompareSet before;
        int step;
        CompareSet after;
    };
    // The pane replaced is the one after the active pane, cycling round. The new photo is the
    // neighbour of the whole set: for a step of 1 the one after the last photo compared, for -1
    // the one before the first. With a and c, pane 1 active, pane 0 gets "d".
    const std::vector<Case> cases = {
        {{{"a", "b"}, 0}, 1, {{"a", "c"}, 0}},            // the burst's next frame against the keeper
        {{{"a", "c"}, 1}, 1, {{"d", "c"}, 1}},            // the other pane once the keeper changed
        {{{"c", "d"}, 0}, -1, {{"c", "b"}, 0}},           // back: the photo before the first on show
        {{{"e", "f"}, 0}, 1, {{"e", "f"}, 0}},            // nothing after the last
        {{{"a", "b"}, 0}, -1, {{"a", "b"}, 0}},           // nothing before the first
        {{{"a", "c", "e"}, 1}, 1, {{"a", "c", "f"}, 1}},  // three panes: the one after the active
        {{{"a", "c", "e"}, 2}, 1, {{"f", "c", "e"}, 2}},  // ... cycling round
        {{{"x", "y"}, 0}, 1, {{"x", "y"}, 0}},            // photos no longer shown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_inactive_replaced(c.before, SHOWN, c.step), c.after)
            << c.before.photos.front() << " active " << c.before.active << " step " << c.step;
    }
    EXPECT_EQ(next_to_compare({{"b", "d"}, 0}, SHOWN), "e");
    EXPECT_FALSE(next_to_compare({{"b", "f"}, 0}, SHOWN));
}

TEST(CompareSet, PanesLieSideBySideOrTwoByTwo) {
    // The last argument is the gap between panes: (1004 - 4) / 2 = 500, so the second pane starts
    // at 504. With three panes, (908 - 8) / 3 = 300 puts the last at 608.
    EXPECT_EQ(compare_pane_rects({1004, 600}, 2, 4), (std::vector<wxRect>{{0, 0, 500, 600}, {504, 0, 500, 600}}));
    EXPECT_EQ(compare_pane_rects({908, 600}, 3, 4).back(), wxRect(608, 0, 300, 600));
    EXPECT_EQ(compare_pane_rects({1004, 604}, 4, 4),
              (std::vector<wxRect>{{0, 0, 500, 300}, {504, 0, 500, 300}, {0, 304, 500, 300}, {504, 304, 500, 300}}));
    EXPECT_TRUE(compare_pane_rects({0, 600}, 2, 4).empty());
}
