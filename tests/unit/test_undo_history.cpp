// The undo history's order and limit, and the photo places that let a decision,
// a batch or a clean-up be taken back exactly.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "events.h"
#include "model/photo_places.h"
#include "model/project_manager.h"
#include "model/undo_history.h"

using namespace orvanta;

namespace {

// A history whose steps append "+n" when made again and "-n" when taken back.
struct CountingHistory {
    // The recorded steps capture the address of this struct, so it must stay where it is while the
    // history holds any.
    UndoHistory history;
    std::vector<std::string> log;
    void step(int n) {
        // The order in a step is label, take back, make again.
        history.record({std::to_string(n), [this, n] { log.push_back("-" + std::to_string(n)); },
                        [this, n] { log.push_back("+" + std::to_string(n)); }});
    }
};

// The document's photo lists, to compare two states.
std::vector<PhotoList> lists(const ProjectManager& project) {
    std::vector<PhotoList> all{project.rejected_photos(), project.review_required_photos(),
                               project.analyzed_photos()};
    for (const auto& album : project.albums()) {
        // The name goes in as a list of its own, so a renamed or reordered album also makes two
        // snapshots differ.
        all.push_back({album.name});
        all.push_back(album.photos);
    }
    return all;
}

}  // namespace

TEST(UndoHistory, TakesBackAndMakesAgainInOrderAndANewStepDropsWhatWasTakenBack) {
    CountingHistory h;
    EXPECT_FALSE(h.history.undo());
    EXPECT_FALSE(h.history.redo());
    for (int n = 1; n <= 3; ++n) h.step(n);
    EXPECT_TRUE(h.history.undo());
    EXPECT_TRUE(h.history.undo());
    EXPECT_TRUE(h.history.redo());
    // Undo takes back 3 and then 2, and redo makes 2 again, which leaves only step 3 to be redone.
    EXPECT_EQ(h.log, (std::vector<std::string>{"-3", "-2", "+2"}));
    EXPECT_TRUE(h.history.can_redo());

    h.step(4);  // 3 was taken back: it cannot be made again any more
    EXPECT_FALSE(h.history.can_redo());
    h.log.clear();
    while (h.history.undo()) {
    }
    // Step 3 is absent because recording 4 discarded it, so the history held 1, 2 and 4.
    EXPECT_EQ(h.log, (std::vector<std::string>{"-4", "-2", "-1"}));
}

TEST(UndoHistory, KeepsTheLastThousandStepsAndIgnoresStepsRecordedByASteps) {
    CountingHistory h;
    for (int n = 1; n <= 1005; ++n) h.step(n);
    EXPECT_EQ(h.history.size(), UndoHistory::STEPS_KEPT);
    EXPECT_GE(UndoHistory::STEPS_KEPT, 1000u);
    int undone = 0;
    while (h.history.undo()) ++undone;
    EXPECT_EQ(undone, 1000);
    // Of 1005 steps the oldest five were discarded, so the last one that can be taken back is 6.
    EXPECT_EQ(h.log.back(), "-6");

    // A command run by a step records nothing of its own.
    UndoHistory nested;
    // The inner record runs while the outer step is being undone. Had it been accepted, it would
    // have counted as a new step and dropped the outer one from redo, which the checks below would
    // show.
    nested.record({"outer", [&nested] { nested.record({"inner", [] {}, [] {}}); }, [] {}});
    EXPECT_TRUE(nested.undo());
    EXPECT_EQ(nested.size(), 1u);
    EXPECT_TRUE(nested.can_redo());
}

TEST(PhotoPlaces, PuttingBackRestoresEveryListInItsOrder) {
    ProjectManager project;
    project.add_album("Trip");
    project.add_selected_photos_2_album("Default", {"a", "b", "c"});
    project.add_selected_photos_2_album("Trip", {"t1", "t2"});
    project.add_rejected_photos({"r1", "r2", "r3"});
    project.add_to_list("review_required", "f");
    // "r2" is now in two lists at once, so the last case must restore it to both.
    project.add_to_list("analyzed_photos", "r2");
    const auto before = lists(project);

    struct Case {
        const char* what;
        PhotoList photos;
        bool with_analysis;
    } cases[] = {
        {"one selected photo", {"b"}, false},
        {"a flagged photo", {"f"}, false},
        {"photos of several lists, out of order", {"t2", "r1", "c", "a", "r3"}, false},
        {"with the analysis list", {"r2", "t1"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The places have to be noted before the photos move, because they describe positions in
        // the lists as they are now.
        const PhotoPlaces places = project.places_of(c.photos, c.with_analysis);
        project.add_rejected_photos(c.photos);
        project.add_selected_photos_2_album("Trip", c.photos);
        for (const auto& photo : c.photos) {
            if (c.with_analysis) project.remove_from_list("analyzed_photos", photo);
        }
        // Proves that the moves changed something; otherwise the comparison after restoring would
        // pass without testing anything.
        EXPECT_NE(lists(project), before);
        project.restore_places(places);
        // Also what lets the cases share one project: each starts from the state the previous one
        // restored.
        EXPECT_EQ(lists(project), before);
    }
}

TEST(PhotoPlaces, APlaceBeyondItsListOrInAGoneAlbumIsClampedOrSkipped) {
    ProjectData data;
    data.albums.push_back({"Trip", {"x", "y", "z"}});
    data.rejected = {"p", "q"};
    // At this moment "z" is at index 2 of the album and "q" at index 1 of the rejected list.
    const PhotoPlaces places = find_places(data, {"z", "q"}, false);
    data.rejected = {"q"};   // "p" went meanwhile
    data.albums.pop_back();  // and so did the album
    // Only "q" is counted, since the album of "z" is gone. Its old index 1 no longer fits a list
    // this short, and it must end up there once, not twice.
    EXPECT_EQ(put_back(data, places), 1u);
    EXPECT_EQ(data.rejected, (PhotoList{"q"}));
}

TEST(PhotoPlaces, CleanMissingReportsThePlacesItEmptied) {
    ProjectManager project;
    project.add_selected_photos_2_album("Default", {"here", "gone"});
    project.add_to_list("analyzed_photos", "gone");
    const auto before = lists(project);
    PhotoPlaces removed;
    // The result counts places, not photos: "gone" is one photo but leaves both the album and the
    // analysis list.
    EXPECT_EQ(project.clean_missing_photos({"here"}, &removed), 2u);
    EXPECT_EQ(removed.places.size(), 2u);
    project.restore_places(removed);
    EXPECT_EQ(lists(project), before);
}

TEST(UndoHistory, AReplacedDocumentStartsWithAnEmptyHistory) {
    ProjectManager project;
    for (auto replace : std::vector<std::function<void()>>{[&] { project.reset_data(); },
                                                           [&] { project.new_project("/photos"); },
                                                           [&] { project.restore_unbound(ProjectData{}); }}) {
        // Recorded anew on each pass, so that every way of replacing the document has a step to
        // clear.
        project.undo_history().record({"step", [] {}, [] {}});
        replace();
        EXPECT_FALSE(project.undo_history().can_undo());
    }
}
