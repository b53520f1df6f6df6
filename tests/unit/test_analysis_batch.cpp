// A part of an analysis run stored as one change of the project: the review and
// analysed lists it leaves, on small cases and on a run of 100,000 photos, and
// the copy the saving keeps, made equal by the same change.

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "model/document_changes.h"
#include "model/project_manager.h"

using namespace orvanta;

namespace {

bool without_repeats(const PhotoList& list) {
    return std::unordered_set<std::string>(list.begin(), list.end()).size() == list.size();
}

}  // namespace

TEST(AnalysisBatch, MarksAndAnalysedPhotosJoinTheirListsOnceAndUnmarkedOnesLeaveTheReviewList) {
    struct Case {
        const char* what;
        PhotoList review_before, analysed_before;
        AnalysisBatch batch;
        PhotoList review_after, analysed_after;
        bool changed;
    };
    const Case cases[] = {
        {"fresh photos, in the order they finished",
         {},
         {},
         {{"c", "a"}, {"b"}, {"c", "b", "a"}},
         {"c", "a"},
         {"c", "b", "a"},
         true},
        {"listed photos keep their place",
         {"x", "a"},
         {"a", "y"},
         {{"a", "c"}, {}, {"c", "a"}},
         {"x", "a", "c"},
         {"a", "y", "c"},
         true},
        {"a photo that no longer earns its mark loses it",
         {"x", "a", "y"},
         {"a"},
         {{}, {"a"}, {"a"}},
         {"x", "y"},
         {"a"},
         true},
        {"a mark wins over an unmark of the same photo",
         {"a"},
         {},
         {{"a"}, {"a"}, {"a"}},
         {"a"},
         {"a"},
         true},
        {"nothing new", {"a"}, {"a", "b"}, {{"a"}, {"c"}, {"b", "a"}}, {"a"}, {"a", "b"}, false},
        {"an empty batch", {"a"}, {"a"}, {}, {"a"}, {"a"}, false},
    };
    for (const Case& c : cases) {
        ProjectData data;
        data.review_required = c.review_before;
        data.analyzed_photos = c.analysed_before;
        data.rejected = {"a"};
        EXPECT_EQ(store_analysis_batch(data, c.batch), c.changed) << c.what;
        EXPECT_EQ(data.review_required, c.review_after) << c.what;
        EXPECT_EQ(data.analyzed_photos, c.analysed_after) << c.what;
        EXPECT_EQ(data.rejected, PhotoList{"a"}) << c.what << ": other statuses are left alone";
    }
}

// The end of a run on 100,000 photos, half of them analysed before (a rerun
// after their files changed): one change, one revision, the lists right and
// without repeats, and the saving's copy equal after the same change.
TEST(AnalysisBatch, AHundredThousandResultsAreStoredInOneChangeWithoutRepeats) {
    constexpr std::size_t N = 100'000;
    auto photo = [](std::size_t i) {
        return "/shoot/day " + std::to_string(i % 7) + "/IMG_" + std::to_string(i) + ".JPG";
    };
    ProjectManager project;
    std::vector<DocumentChange> told;
    project.set_change_listener([&](const DocumentChange& change) { told.push_back(change); });
    for (std::size_t i = 0; i < N; i += 2) {
        project.add_to_list("analyzed_photos", photo(i));
        if (i % 10 == 0) project.add_to_list("review_required", photo(i));
    }
    ProjectData copy = project.data();
    told.clear();
    const auto revision = project.revision();

    AnalysisBatch batch;
    for (std::size_t i = N; i-- > 0;) {  // the reverse order of finishing
        batch.analysed.push_back(photo(i));
        (i % 3 == 0 ? batch.marked : batch.unmarked).push_back(photo(i));
    }
    project.store_analysis(batch);

    EXPECT_EQ(project.revision(), revision + 1);
    ASSERT_EQ(told.size(), 1u);
    const PhotoList& analysed = project.analyzed_photos();
    const PhotoList& review = project.review_required_photos();
    ASSERT_EQ(analysed.size(), N);
    EXPECT_TRUE(without_repeats(analysed));
    EXPECT_TRUE(without_repeats(review));
    // The photos analysed before keep their places; the new ones follow as they finished.
    for (std::size_t k = 0; k < N / 2; ++k) ASSERT_EQ(analysed[k], photo(2 * k)) << k;
    for (std::size_t k = 0; k < N / 2; ++k) ASSERT_EQ(analysed[N / 2 + k], photo(N - 1 - 2 * k)) << k;
    // Marked: every third photo; the earlier marks that the rerun no longer earns are gone.
    const std::unordered_set<std::string> in_review(review.begin(), review.end());
    ASSERT_EQ(review.size(), (N + 2) / 3);
    for (std::size_t i = 0; i < N; ++i) ASSERT_EQ(in_review.contains(photo(i)), i % 3 == 0) << i;
    // The marks listed before stay first, in their order.
    std::size_t kept_before = 0;
    for (std::size_t i = 0; i < N; i += 30) ASSERT_EQ(review[kept_before++], photo(i));

    EXPECT_TRUE(told.front()(copy));
    EXPECT_EQ(copy.analyzed_photos, analysed);
    EXPECT_EQ(copy.review_required, review);
}
