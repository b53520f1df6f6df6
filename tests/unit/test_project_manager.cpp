// The project document's operations: selection, rejection, albums, lists and
// the two caches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events.h"
#include "model/project_manager.h"
#include "test_support.h"

using namespace orvanta;
using namespace orvanta::testing;
using Names = std::vector<std::string>;

namespace {

// Starts with two albums, the active "Default" and then "Trip", and counts refresh events.
// TearDown expects that count to be 0 for every test, so an operation that publishes a refresh
// fails the test that called it, even if its other checks pass.
class ProjectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing comes before subscribing; the other way round the counter would be disconnected
        // and the check in TearDown could not fail.
        EventBus::instance().clear();
        subs += AppEventSubscriptions::ui_refresh([this](const NoPayload&) { ++published; });
        project.add_album("Trip");
    }
    void TearDown() override {
        // No operation but a successful load publishes anything.
        EXPECT_EQ(published, 0);
        // Drops the handler that captures `this` while the fixture still exists.
        EventBus::instance().clear();
    }
    ProjectManager project;
    EventSubscriptions subs;
    int published = 0;
};

}  // namespace

// A photo is in one album at most and is neither rejected nor under review once selected. The
// operations keep this rule by taking the photo out of its old places first.
TEST_F(ProjectManagerTest, SelectingMovesPhotosOutOfEveryOtherStatus) {
    project.add_rejected_photo("r");
    project.add_to_list("review_required", "f");
    project.add_to_list("analyzed_photos", "f");
    project.add_selected_photos_2_album("Trip", {"a", "b"});
    // "a" is in "Trip" at this point, so the call has to move it and leave "Trip" with "b" alone.
    project.add_selected_photos_2_album("Default", {"r", "f", "a"});
    EXPECT_EQ(project.get_album_photos("Default"), (PhotoList{"r", "f", "a"}));
    EXPECT_EQ(project.get_album_photos("Trip"), PhotoList{"b"});
    EXPECT_TRUE(project.rejected_photos().empty());
    EXPECT_TRUE(project.review_required_photos().empty());
    EXPECT_EQ(project.analyzed_photos(), PhotoList{"f"});  // the analysis record stays

    // Selecting into the album that holds it moves the photo to the end.
    project.add_selected_photo_2_album("Default", "r");
    EXPECT_EQ(project.get_album_photos("Default"), (PhotoList{"f", "a", "r"}));
    // A photo named twice ends where handling the names one by one would leave it.
    project.add_selected_photos_2_album("Trip", {"a", "b", "a"});
    // One by one from [b]: "a" gives [b, a], "b" moves to the end for [a, b], and the second "a"
    // gives [b, a].
    EXPECT_EQ(project.get_album_photos("Trip"), (PhotoList{"b", "a"}));
}

// The album has to be looked up before the photos leave their old lists. Otherwise a wrong album
// name would strip them of their status and put them nowhere.
TEST_F(ProjectManagerTest, SelectingIntoAMissingAlbumChangesNothing) {
    project.add_rejected_photo("r");
    project.add_to_list("review_required", "f");
    project.add_selected_photos_2_album("Nope", {"r", "f"});
    // The active album can be set to a name that has no album, so the call through it must be as
    // harmless as the direct one above.
    project.set_active_album("Gone");
    project.add_active_album_photo("r");
    EXPECT_EQ(project.rejected_photos(), PhotoList{"r"});
    EXPECT_EQ(project.review_required_photos(), PhotoList{"f"});
    EXPECT_TRUE(project.all_selected_photos().empty());
}

TEST_F(ProjectManagerTest, RejectingTakesPhotosOutOfAlbumsAndReviewKeepingTheirRejectedPlace) {
    project.add_selected_photos_2_album("Trip", {"a", "b"});
    project.add_rejected_photo("x");
    project.add_rejected_photo("a");
    // Adding to a list by its key does not take the photo out of the rejected list, so "x" now has
    // both states until it is rejected again.
    project.add_to_list("review_required", "x");
    project.add_selected_photo_2_album("Default", "y");
    project.add_rejected_photo("x");  // already rejected: stays first
    EXPECT_EQ(project.rejected_photos(), (PhotoList{"x", "a"}));
    EXPECT_TRUE(project.review_required_photos().empty());
    EXPECT_EQ(project.get_album_photos("Trip"), PhotoList{"b"});
    // "y" comes from "Default" and "b" from "Trip". Both are appended in the order given, and the
    // second "y" adds nothing.
    project.add_rejected_photos({"y", "b", "y"});
    EXPECT_EQ(project.rejected_photos(), (PhotoList{"x", "a", "y", "b"}));
    EXPECT_TRUE(project.all_selected_photos().empty());
}

TEST_F(ProjectManagerTest, RenamingAnAlbum) {
    project.add_selected_photos_2_album("Default", {"d"});
    project.add_album("Last");
    struct Case {
        std::string old_name, new_name;
        bool ok;
        std::string message;
        Names names_after;
    };
    // The cases run in turn on one project, so the refused renames must leave it as it was. The
    // one that succeeds comes last and moves the album to the end of the order.
    const std::vector<Case> cases = {
        {"Trip", "Trip", false, "Album: Trip already exist, choose different name", {"Default", "Trip", "Last"}},
        {"Trip", "Last", false, "Album: Last already exist, choose different name", {"Default", "Trip", "Last"}},
        {"Nope", "New", false, "Album: Nope does not exist", {"Default", "Trip", "Last"}},
        {"Default", "Home", true, "", {"Trip", "Last", "Home"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_name + " -> " + c.new_name);
        const auto [ok, message] = project.edit_album_name(c.old_name, c.new_name);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(project.album_names(), c.names_after);
    }
    EXPECT_EQ(project.get_album_photos("Home"), PhotoList{"d"});
    EXPECT_TRUE(project.is_selected("d"));
    EXPECT_EQ(project.active_album(), "Default");  // renaming leaves the active album to its controller
}

TEST_F(ProjectManagerTest, AlbumsAreAddedOnceAndRemovedWithoutGuards) {
    project.add_selected_photos_2_album("Trip", {"t"});
    // Adding a name that exists must not replace the album with an empty one.
    project.add_album("Trip");
    EXPECT_EQ(project.get_album_photos("Trip"), PhotoList{"t"});
    // The active album can be removed like another. Its name stays set, and reading its photos
    // then gives an empty list.
    project.remove_album("Default");
    project.remove_album("Nope");
    EXPECT_EQ(project.album_names(), Names{"Trip"});
    EXPECT_EQ(project.active_album(), "Default");
    EXPECT_TRUE(project.active_album_photos().empty());
    project.remove_album("Trip");
    // The selection has to follow the removal of a whole album, not just of single photos.
    EXPECT_FALSE(project.is_selected("t"));
}

TEST_F(ProjectManagerTest, RemovingPhotosFromAlbums) {
    project.add_selected_photos_2_album("Default", {"a", "b", "c"});
    project.add_selected_photos_2_album("Trip", {"t"});
    project.remove_active_album_photo("b");
    // An unknown album, and a photo the album does not hold, are passed over without effect on
    // "Default" or "Trip".
    project.remove_album_photo("Nope", "a");
    project.remove_album_photo("Trip", "missing");
    EXPECT_EQ(project.get_album_photos("Default"), (PhotoList{"a", "c"}));
    // The repeated "c" and the unknown "zzz" must not take "a" with them.
    project.remove_active_album_photos({"c", "zzz", "c"});
    EXPECT_EQ(project.active_album_photos(), PhotoList{"a"});
    project.remove_photo_from_all_albums("t");
    // The selected photos of all albums come back as an unordered set, so no order can be relied
    // on.
    EXPECT_EQ(project.all_selected_photos(), (std::unordered_set<std::string>{"a"}));
}

TEST_F(ProjectManagerTest, GenericListsAndValues) {
    project.add_to_list("analyzed_photos", "a");
    project.add_to_list("analyzed_photos", "b");
    project.add_to_list("analyzed_photos", "a");
    // A key that does not exist yet becomes a new list, and adding the same entry again leaves one
    // copy.
    project.add_to_list("custom", "x");
    project.add_to_list("custom", "x");
    EXPECT_EQ(project.analyzed_photos(), (PhotoList{"a", "b"}));
    EXPECT_EQ(project.get("custom"), OrderedJson::parse(R"(["x"])"));
    project.remove_from_list("analyzed_photos", "a");
    project.remove_from_list("custom", "x");
    project.remove_from_list("nothing", "x");
    EXPECT_EQ(project.analyzed_photos(), PhotoList{"b"});
    // Removing the last entry leaves an empty list under the key; the key itself is not dropped.
    EXPECT_EQ(project.get("custom"), OrderedJson::array());

    LogCapture log_lines;
    // "albums" is an object and "source_directory" a string, so neither can take a list entry. The
    // calls leave both values alone.
    project.add_to_list("albums", "x");
    project.add_to_list("source_directory", "x");
    // set() checks types as loading does: a known list key refuses a string, and last_index
    // refuses a fraction.
    EXPECT_FALSE(project.set("rejected", "not a list"));
    EXPECT_FALSE(project.set("last_index", 1.5));
    EXPECT_TRUE(log_lines.contains("warning "));
    EXPECT_EQ(project.album_names(), (Names{"Default", "Trip"}));
    EXPECT_EQ(project.source_directory(), "");

    EXPECT_TRUE(project.set("last_index", 7, true));
    EXPECT_EQ(project.get("last_index"), 7);
    EXPECT_EQ(project.get("source_directory", "fallback"), "");  // present though empty
    // An absent key without a fallback reads as null, which tells it apart from one that is
    // present but empty.
    EXPECT_TRUE(project.get("absent").is_null());
}

TEST_F(ProjectManagerTest, CachesFollowEveryChange) {
    const PhotoList scan = {"a", "b", "c", "d"};
    // Asking before the first change lets the result be cached, so that the later checks would
    // reveal a stale answer.
    EXPECT_EQ(project.get_pending_photos(scan), scan);
    project.add_active_album_photo("a");
    EXPECT_TRUE(project.is_selected("a"));
    EXPECT_EQ(project.get_pending_photos(scan), (PhotoList{"b", "c", "d"}));
    project.add_rejected_photo("b");
    project.add_to_list("review_required", "c");
    // "a" is selected, "b" rejected and "c" under review, which leaves "d" pending.
    EXPECT_EQ(project.get_pending_photos(scan), PhotoList{"d"});
    project.add_to_list("analyzed_photos", "d");  // analysed but not flagged: still pending
    EXPECT_EQ(project.get_pending_photos(scan), PhotoList{"d"});
    // A new scan list gives the pending photos of that list.
    EXPECT_EQ(project.get_pending_photos({"a", "e"}), PhotoList{"e"});
    // Replacing the list by its key must refresh the caches just as the rejecting calls do. "b"
    // returns, while "c" is still under review.
    project.set("rejected", OrderedJson::array());
    EXPECT_EQ(project.get_pending_photos(scan), (PhotoList{"b", "d"}));
    project.reset_analysis();
    // Resetting the analysis empties the review list too, so "c" is pending again; "a" stays
    // selected.
    EXPECT_EQ(project.get_pending_photos(scan), (PhotoList{"b", "c", "d"}));
    EXPECT_TRUE(project.analyzed_photos().empty());
    const auto [renamed, message] = project.edit_album_name("Default", "Home");
    ASSERT_TRUE(renamed) << message;
    EXPECT_TRUE(project.is_selected("a"));
    project.remove_album("Home");
    EXPECT_FALSE(project.is_selected("a"));
    // Removing the album that held "a" makes the whole scan pending again.
    EXPECT_EQ(project.get_pending_photos(scan), scan);
}

TEST_F(ProjectManagerTest, ThePendingCountAgreesWithThePendingListThroughChanges) {
    const PhotoList scan = {"a", "b", "c", "d", "e"};
    // Counted first after each change, before the list could be cached.
    const auto agree = [&](const PhotoList& list) {
        // The count takes an index of the scan, the list function the scan itself. Counting first
        // keeps the count from leaning on a list cached after the latest change.
        const std::size_t counted = project.count_pending(PhotoIndex(list.begin(), list.end()));
        EXPECT_EQ(counted, project.get_pending_photos(list).size());
        return counted;
    };
    EXPECT_EQ(agree(scan), 5u);
    project.add_active_album_photo("a");
    project.add_rejected_photo("b");
    project.add_rejected_photo("not_in_the_scan");
    project.add_to_list("review_required", "c");
    // "a", "b" and "c" are taken from the five. The rejected photo outside the scan must not be
    // subtracted, or the result would be 1.
    EXPECT_EQ(agree(scan), 2u);
    EXPECT_EQ(agree({"a", "e"}), 1u);
    project.add_rejected_photo("c");  // flagged and rejected: counted once
    // Rejecting "c" took it out of review, so it is added again to stand in both lists.
    // Subtracting it twice would give 1 instead of 2.
    project.add_to_list("review_required", "c");
    EXPECT_EQ(agree(scan), 2u);
    project.remove_active_album_photo("a");
    EXPECT_EQ(agree(scan), 3u);
}

TEST_F(ProjectManagerTest, CleaningMissingPhotosCountsEveryRemovedEntry) {
    project.add_selected_photos_2_album("Default", {"a", "gone1"});
    project.add_selected_photos_2_album("Trip", {"gone2"});
    project.add_rejected_photo("gone3");
    project.add_to_list("review_required", "gone1x");
    project.add_to_list("analyzed_photos", "gone1x");
    project.add_to_list("analyzed_photos", "a");
    const PhotoList scan = {"a", "other"};
    // Fills the cache before the cleaning, so the last check of this test can show whether it was
    // refreshed.
    EXPECT_EQ(project.get_pending_photos(scan), PhotoList{"other"});

    // The five are gone1, gone2, gone3, and gone1x once for review and once for the analysis
    // record: entries are counted, not distinct photos.
    EXPECT_EQ(project.clean_missing_photos(scan), 5u);  // gone1x counts twice
    EXPECT_EQ(project.get_album_photos("Default"), PhotoList{"a"});
    EXPECT_TRUE(project.get_album_photos("Trip").empty());
    EXPECT_TRUE(project.rejected_photos().empty());
    EXPECT_TRUE(project.review_required_photos().empty());
    EXPECT_EQ(project.analyzed_photos(), PhotoList{"a"});
    EXPECT_EQ(project.clean_missing_photos(scan), 0u);

    // An empty scan means that no photo exists, not that the check is skipped. "a" goes from
    // "Default" and from the analysis record, which makes 2.
    EXPECT_EQ(project.clean_missing_photos({}), 2u);
    EXPECT_EQ(project.album_names(), (Names{"Default", "Trip"}));  // albums themselves stay
    EXPECT_TRUE(project.all_selected_photos().empty());
    EXPECT_EQ(project.get_pending_photos(scan), scan);
}

TEST_F(ProjectManagerTest, NewProjectAndResetUnbindAndStartAfresh) {
    project.set_project_path("/p.json");
    project.add_selected_photos_2_album("Trip", {"t"});
    project.set("extra", 1);
    // Starting a new project replaces the whole document: the path, the albums and the unknown key
    // "extra" are gone, and just the given source directory is filled in.
    project.new_project("/src");
    EXPECT_EQ(project.project_path(), "");
    EXPECT_EQ(project.source_directory(), "/src");
    EXPECT_EQ(project.album_names(), Names{"Default"});
    EXPECT_FALSE(project.is_selected("t"));
    EXPECT_TRUE(project.get("extra").is_null());
    // Bound again because new_project() cleared the path; otherwise the check after reset_data()
    // would prove nothing.
    project.set_project_path("/p.json");
    project.set_destination_directory("/dst");
    project.reset_data();
    EXPECT_EQ(project.project_path(), "");
    // The key is present with an empty string, as in the defaults, and not missing, which would
    // read as null.
    EXPECT_EQ(project.get("source_directory"), "");
    EXPECT_EQ(project.destination_directory(), "");
    EXPECT_EQ(project.active_album(), "Default");
}
