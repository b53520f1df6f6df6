/*
 * Checks how a list of marked photos is recomputed when the blur and eye limits change. Four
 * photos with fixed findings go into a store, and each test passes old marks, that store and a
 * pair of limits to review_marks_under, then compares the result with a written list or with the
 * store's own count and flagged list. Nothing is read from disk, so the paths are only keys.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/review_marks.h"

using namespace orvanta;

namespace {

// Both eyes get the same ratio, so the face's mean equals it too and one number decides the eye
// verdict.
PhotoFindings sharp_with_eyes(double sharpness, double eye_ratio) {
    return {{1, 2}, sharpness, true, {FaceFinding{0, 0, 10, 10, eye_ratio, eye_ratio}}};
}

// Sharpness and eyes chosen so that each limit below flags a different set:
// under the defaults (35, 0.2) "/b" and "/d" are flagged.
FindingsStore store_of_four() {
    FindingsStore store;
    store.put("/a.jpg", sharp_with_eyes(120, 0.30));  // flagged from blur 121 or eye 0.31
    store.put("/b.jpg", sharp_with_eyes(20, 0.30));   // blurry below 21
    store.put("/c.jpg", sharp_with_eyes(60, 0.25));   // blurry from 61, eyes closed from 0.26
    store.put("/d.jpg", sharp_with_eyes(150, 0.10));  // eyes closed from 0.11
    return store;
}

}  // namespace

TEST(ReviewMarks, FindingsDecideTheMarkOthersKeepTheirsAndTheOrderHolds) {
    const FindingsStore store = store_of_four();
    struct Case {
        const char* what;
        PhotoList marks;
        AnalysisLimits limits;
        PhotoList expected;
    };
    // Limits are {blur, eye}; an empty {} means the defaults, unlike {0, 0}, which no reading can
    // fall below. With {10, 0.26}, /b (20, 0.30) clears both limits and drops out, /d (0.10)
    // stays, and /c (0.25) is appended.
    const std::vector<Case> cases = {
        {"nothing marked yet: marks follow the store's order", {}, {}, {"/b.jpg", "/d.jpg"}},
        {"unchanged limits change nothing", {"/d.jpg", "/b.jpg"}, {}, {"/d.jpg", "/b.jpg"}},
        {"a raised blur limit adds /c after the kept ones", {"/d.jpg", "/b.jpg"}, {70, 0.2},
         {"/d.jpg", "/b.jpg", "/c.jpg"}},
        {"a lowered blur limit removes /b", {"/d.jpg", "/b.jpg"}, {15, 0.2}, {"/d.jpg"}},
        {"a raised eye limit adds /c, a lowered blur limit removes /b", {"/b.jpg", "/d.jpg"}, {10, 0.26},
         {"/d.jpg", "/c.jpg"}},
        {"limits at zero flag nothing", {"/b.jpg", "/d.jpg"}, {0, 0}, {}},
        {"the highest limits flag all, kept ones first", {"/d.jpg"}, {200, 0.5},
         {"/d.jpg", "/a.jpg", "/b.jpg", "/c.jpg"}},
        {"photos without findings keep their mark where it was", {"/x.jpg", "/b.jpg", "/y.jpg"}, {15, 0.2},
         {"/x.jpg", "/y.jpg", "/d.jpg"}},
        {"photos without findings are not marked anew", {}, {200, 0.5}, {"/a.jpg", "/b.jpg", "/c.jpg", "/d.jpg"}},
        {"a repeated entry is kept once", {"/b.jpg", "/x.jpg", "/b.jpg"}, {}, {"/b.jpg", "/x.jpg", "/d.jpg"}},
    };
    for (const Case& c : cases) {
        // Vector equality also compares order, so a right set in the wrong sequence fails.
        EXPECT_EQ(review_marks_under(c.marks, store, c.limits), c.expected) << c.what;
    }
}

TEST(ReviewMarks, EveryPhotoWithFindingsIsMarkedExactlyWhenTheCountsSayItIsFlagged) {
    const FindingsStore store = store_of_four();
    // These flag 2, 3, 4, 4 and 4 photos; the last two pairs each rely on one limit alone.
    for (const AnalysisLimits limits : {AnalysisLimits{}, AnalysisLimits{61, 0.11}, AnalysisLimits{121, 0.31},
                                        AnalysisLimits{0, 0.5}, AnalysisLimits{200, 0}}) {
        // Under the defaults neither starting mark is flagged, so both must go.
        const PhotoList marks = review_marks_under({"/a.jpg", "/c.jpg"}, store, limits);
        // The equal size rules out extra or repeated marks, which the search below would not
        // notice.
        EXPECT_EQ(static_cast<int>(marks.size()), store.count(limits).flagged) << limits.blur << " " << limits.eye;
        for (const std::string& photo : store.flagged(limits)) {
            EXPECT_NE(std::find(marks.begin(), marks.end(), photo), marks.end()) << photo;
        }
    }
}

TEST(ReviewMarks, AnEmptyStoreLeavesTheMarksAsTheyAre) {
    // Deliberately out of alphabetical order, so sorting the marks would show.
    const PhotoList marks = {"/z.jpg", "/a.jpg"};
    EXPECT_EQ(review_marks_under(marks, FindingsStore{}, {200, 0.5}), marks);
    EXPECT_TRUE(review_marks_under({}, FindingsStore{}, {}).empty());
}
