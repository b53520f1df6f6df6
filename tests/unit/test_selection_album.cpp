// The selection and album controllers against the project document and the bus:
// what each decision does to a photo's status, and the album commands.

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

#include "../gui/fake_dialogs.h"
#include "controllers/album_controller.h"
#include "controllers/photo_manager.h"
#include "controllers/selection_controller.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"

using namespace orvanta;
using namespace orvanta::testing;
using Names = std::vector<std::string>;

namespace {

// Everything the controllers publish, in order, with the filter payload spelled out.
class CullingTest : public ::testing::Test {
protected:
    // The bus is emptied first because it is one shared instance, and a handler left on it would
    // still get events. The controllers come next, then the recorders that turn events into words
    // in `topics`.
    void SetUp() override {
        EventBus::instance().clear();
        photos = std::make_unique<PhotoManager>(project, ui_state, dialogs);
        albums = std::make_unique<AlbumController>(project, dialogs);
        // Takes the two controllers built just above by dereferencing their pointers, so both must
        // exist before this line and must outlive it.
        selection = std::make_unique<SelectionController>(project, *photos, *albums);
        subs += AppEventSubscriptions::photo_status_changed(
            [this](const NoPayload&) { topics.push_back("status"); });
        subs += AppEventSubscriptions::photo_next([this](const NoPayload&) { topics.push_back("next"); });
        subs += AppEventSubscriptions::album_list_updated(
            [this](const NoPayload&) { topics.push_back("albums"); });
        subs += AppEventSubscriptions::photo_select_refused(
            [this](const NoPayload&) { topics.push_back("refused"); });
        // The filter type is optional in the payload: an event that carries none is written down
        // as "filter none", so a test can tell it from a switch to a named filter.
        subs += AppEventSubscriptions::photo_filter_changed([this](const FilterPayload& p) {
            topics.push_back(p.filter_type ? "filter " + std::string(to_string(*p.filter_type))
                                           : "filter none");
        });
        // Added directly on the document, which puts no word in `topics`. Each test therefore
        // starts with the albums "Default" and "Trip", and "Default" is the active one.
        project.add_album("Trip");
    }
    // The recorders go first, as they capture this fixture. Then the controllers go in reverse
    // order of building, because the selection controller was given the other two.
    void TearDown() override {
        subs.clear();
        selection.reset();
        albums.reset();
        photos.reset();
        EventBus::instance().clear();
    }

    // The photo's place in each list: albums by name, then "rejected", "review".
    Names where(const std::string& photo) const {
        // A photo listed twice gives its place twice, so comparing the whole vector also catches
        // duplicates. An empty result means that no list holds the photo.
        Names places;
        for (const auto& album : project.albums()) {
            for (const auto& p : album.photos) {
                if (p == photo) places.push_back(album.name);
            }
        }
        for (const auto& p : project.rejected_photos()) {
            if (p == photo) places.push_back("rejected");
        }
        for (const auto& p : project.review_required_photos()) {
            if (p == photo) places.push_back("review");
        }
        // Being analyzed is not a decision: this entry stands beside an album, "rejected" or
        // "review", and comes last in the result.
        for (const auto& p : project.analyzed_photos()) {
            if (p == photo) places.push_back("analyzed");
        }
        return places;
    }

    // The tests set up and read this object directly, while the controllers work on it in answer
    // to events.
    ProjectManager project;
    UIState ui_state;
    FakeDialogs dialogs;
    // Pointers, so that SetUp can build the controllers after the bus is emptied and TearDown can
    // destroy them in a chosen order.
    std::unique_ptr<PhotoManager> photos;
    std::unique_ptr<AlbumController> albums;
    std::unique_ptr<SelectionController> selection;
    EventSubscriptions subs;
    // One word per recorded event, in the order of publishing. Tests compare the whole list, so an
    // extra, missing or swapped event fails; those with a noisy set-up clear it before the step
    // they check.
    Names topics;
};

// One photo starting in each state, put through each command.
TEST_F(CullingTest, DecisionTable) {
    enum class Start { pending, in_trip, rejected, flagged, in_trip_and_flagged };
    enum class Command { select, reject, batch_select, batch_reject, remove_from_trip, remove_checked };
    struct Case {
        Start start;
        Command command;
        // What `where` must return after the command, in its fixed order: albums, "rejected",
        // "review", "analyzed".
        Names places;
        Names published;
    };
    // A decision takes the photo out of its earlier places. Row 5, for example, starts as Trip,
    // review, analyzed and a reject leaves rejected, analyzed. Single decisions publish "status"
    // then "next"; batches and removals publish "status" alone, so the view does not move.
    const Case cases[] = {
        {Start::pending, Command::select, {"Default", "analyzed"}, {"status", "next"}},
        {Start::in_trip, Command::select, {"Default", "analyzed"}, {"status", "next"}},
        {Start::rejected, Command::select, {"Default", "analyzed"}, {"status", "next"}},
        {Start::flagged, Command::select, {"Default", "analyzed"}, {"status", "next"}},
        {Start::pending, Command::reject, {"rejected", "analyzed"}, {"status", "next"}},
        {Start::in_trip_and_flagged, Command::reject, {"rejected", "analyzed"}, {"status", "next"}},
        {Start::rejected, Command::reject, {"rejected", "analyzed"}, {"status", "next"}},
        {Start::rejected, Command::batch_select, {"Default", "analyzed"}, {"status"}},
        {Start::in_trip_and_flagged, Command::batch_select, {"Default", "analyzed"}, {"status"}},
        {Start::in_trip, Command::batch_reject, {"rejected", "analyzed"}, {"status"}},
        {Start::flagged, Command::batch_reject, {"rejected", "analyzed"}, {"status"}},
        {Start::in_trip_and_flagged, Command::remove_from_trip, {"review", "analyzed"}, {"status"}},
        {Start::rejected, Command::remove_from_trip, {"rejected", "analyzed"}, {"status"}},
        // The grid's removal works on the active album only.
        {Start::in_trip, Command::remove_checked, {"Trip", "analyzed"}, {"status"}},
    };
    const std::string photo = "/s/p.jpg";
    // Counts from 0 in table order and is printed on failure, since the enum values have no
    // readable text of their own.
    int row = 0;
    for (const auto& c : cases) {
        // Each row begins from a reset project, so no decision of the row before can leak in;
        // "Trip" has to be added again afterwards.
        project.reset_data();
        project.add_album("Trip");
        // The photo counts as analyzed in every row, so each expected result ends in "analyzed": a
        // command that dropped this entry would fail.
        project.add_to_list("analyzed_photos", photo);
        switch (c.start) {
            case Start::pending:
                break;
            case Start::in_trip:
                // Starting states are set on the document itself and not through commands, so a
                // fault in one command cannot spoil the start of another's row.
                project.add_selected_photo_2_album("Trip", photo);
                break;
            case Start::rejected:
                project.add_rejected_photo(photo);
                break;
            case Start::flagged:
                project.add_to_list("review_required", photo);
                break;
            case Start::in_trip_and_flagged:
                project.add_selected_photo_2_album("Trip", photo);
                project.add_to_list("review_required", photo);
                break;
        }
        // Cleared after the starting state is set, so that only what the command publishes is
        // compared.
        topics.clear();
        switch (c.command) {
            case Command::select:
                // The handlers have run by the time this call returns; the checks below the switch
                // rely on that and wait for nothing.
                AppEvents::select_photo({photo});
                break;
            case Command::reject:
                AppEvents::reject_photo({photo});
                break;
            case Command::batch_select:
                AppEvents::edit_select_checked({PhotoList{photo}});
                break;
            case Command::batch_reject:
                AppEvents::edit_reject_checked({PhotoList{photo}});
                break;
            case Command::remove_from_trip:
                // Names its album, so it reaches "Trip" while "Default" is active. The "review"
                // mark survives the removal, and "status" is published even when the photo was not
                // in the album, as the row starting from rejected shows.
                AppEvents::album_remove_photo({"Trip", photo});
                break;
            case Command::remove_checked:
                // Carries photos but no album. The active album is "Default" here, so a photo that
                // sits in "Trip" stays there, yet "status" is still published.
                AppEvents::grid_remove_checked_from_album({PhotoList{photo}});
                break;
        }
        EXPECT_EQ(where(photo), c.places) << "row " << row;
        EXPECT_EQ(topics, c.published) << "row " << row;
        ++row;
    }
}

// No photo is open at first, so neither a missing path nor an empty one has a current photo to
// fall back on.
TEST_F(CullingTest, ASingleDecisionWithoutAPathTakesTheCurrentPhotoOrDoesNothing) {
    AppEvents::select_photo();
    AppEvents::reject_photo({""});
    EXPECT_TRUE(topics.empty());
    EXPECT_TRUE(project.all_selected_photos().empty());
    EXPECT_TRUE(project.rejected_photos().empty());

    // Positions count from 0: opening 1 makes "/s/b.jpg" current, and the select without a path
    // then puts that photo in the active album.
    photos->on_viewable_photos_updated({"/s/a.jpg", "/s/b.jpg"});
    photos->open_photo(1);
    AppEvents::select_photo();
    EXPECT_EQ(project.get_album_photos("Default"), PhotoList{"/s/b.jpg"});
    // On the last photo the move to the next one is asked for and does nothing.
    EXPECT_EQ(topics, (Names{"status", "next"}));
    EXPECT_EQ(photos->current_index(), 1);
}

TEST_F(CullingTest, BatchesKeepTheirOrderAndEmptyBatchesDoNothing) {
    // The photos are spread over two albums, so the batch below has to clear them out of both and
    // not just out of the active one.
    project.add_selected_photos_2_album("Trip", {"/s/a.jpg", "/s/b.jpg"});
    project.add_selected_photos_2_album("Default", {"/s/c.jpg"});
    project.add_rejected_photo("/s/z.jpg");
    // The batch order c, b, a differs from the order in the albums. The result z, c, b, a shows
    // that the batch is appended as given, behind what was already rejected.
    AppEvents::edit_reject_checked({PhotoList{"/s/c.jpg", "/s/b.jpg", "/s/a.jpg"}});
    EXPECT_EQ(project.rejected_photos(), (PhotoList{"/s/z.jpg", "/s/c.jpg", "/s/b.jpg", "/s/a.jpg"}));
    EXPECT_TRUE(project.all_selected_photos().empty());
    // Three photos moved, one event: a batch publishes once and not per photo.
    EXPECT_EQ(topics, Names{"status"});

    // Takes b and z out of the rejected list z, c, b, a. The two left behind, c and a, keep their
    // order.
    AppEvents::edit_select_checked({PhotoList{"/s/b.jpg", "/s/z.jpg"}});
    EXPECT_EQ(project.get_album_photos("Default"), (PhotoList{"/s/b.jpg", "/s/z.jpg"}));
    EXPECT_EQ(project.rejected_photos(), (PhotoList{"/s/c.jpg", "/s/a.jpg"}));

    topics.clear();
    // No payload and an empty list are treated alike.
    AppEvents::edit_select_checked();
    AppEvents::edit_select_checked({PhotoList{}});
    AppEvents::edit_reject_checked();
    AppEvents::grid_remove_checked_from_album({PhotoList{}});
    // Removing from an album needs both the album and the photo. With the album missing, the
    // active one is not used in its place: "/s/b.jpg" is in "Default", the active album, and must
    // still be there afterwards.
    AppEvents::album_remove_photo({"Default", std::nullopt});
    AppEvents::album_remove_photo({std::nullopt, "/s/b.jpg"});
    EXPECT_TRUE(topics.empty());
    EXPECT_EQ(project.get_album_photos("Default"), (PhotoList{"/s/b.jpg", "/s/z.jpg"}));
}

// Selecting while the active album names no album (or none at all) changes
// nothing and says so; the view stays on the photo. A reject still goes through.
TEST_F(CullingTest, SelectIntoAMissingActiveAlbumIsRefusedAndStaysOnThePhoto) {
    // Rejected beforehand, so that a select which cleared the old status before it looked for the
    // album would be noticed.
    project.add_rejected_photo("/s/a.jpg");
    for (const std::string active : {"Gone", ""}) {
        SCOPED_TRACE("active album '" + active + "'");
        topics.clear();
        // The document accepts a name that no album has, so the check for a real album has to
        // happen at the moment of selecting.
        project.set_active_album(active);
        AppEvents::select_photo({"/s/a.jpg"});
        AppEvents::edit_select_checked({PhotoList{"/s/a.jpg", "/s/b.jpg"}});
        EXPECT_EQ(where("/s/a.jpg"), Names{"rejected"});
        EXPECT_TRUE(where("/s/b.jpg").empty());
        // One "refused" for the single select and one for the whole batch of two. There is no
        // "status", as nothing changed, and no "next", which would move the view on.
        EXPECT_EQ(topics, (Names{"refused", "refused"}));
    }
    topics.clear();
    // The active album is still "" from the last round; a reject needs no album.
    AppEvents::reject_photo({"/s/b.jpg"});
    EXPECT_EQ(topics, (Names{"status", "next"}));
    // Nothing to decide on: nothing is said either.
    topics.clear();
    // No photo is open and no path is given. Having nothing to select is found out before the
    // album is looked at, otherwise "refused" would be published.
    AppEvents::select_photo();
    AppEvents::edit_select_checked({PhotoList{}});
    EXPECT_TRUE(topics.empty());
}

TEST_F(CullingTest, AddingAnAlbumMakesItActiveAlsoWhenItExists) {
    project.add_selected_photo_2_album("Trip", "/s/a.jpg");
    // "Trip" exists already: the command keeps its photos, adds no second album and only makes it
    // active.
    AppEvents::album_add({"Trip"});
    EXPECT_EQ(project.album_names(), (Names{"Default", "Trip"}));
    EXPECT_EQ(project.get_album_photos("Trip"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(project.active_album(), "Trip");
    AppEvents::album_add({"Beach"});
    EXPECT_EQ(project.album_names(), (Names{"Default", "Trip", "Beach"}));
    EXPECT_EQ(project.active_album(), "Beach");
    // An empty or missing name is ignored, which is why two "albums" events are expected after
    // four commands.
    AppEvents::album_add({""});
    AppEvents::album_add();
    EXPECT_EQ(topics, (Names{"albums", "albums"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CullingTest, RenameErrorsShowAnErrorBoxAndChangeNothing) {
    // Renaming an album to its own name counts as a clash too, and a clash is reported with the
    // new name while an unknown album is reported with the old one.
    const struct {
        const char* name;
        const char* new_name;
        const char* message;
    } cases[] = {
        {"Default", "Trip", "Album: Trip already exist, choose different name"},
        {"Trip", "Trip", "Album: Trip already exist, choose different name"},
        {"Nowhere", "Fresh", "Album: Nowhere does not exist"},
    };
    for (const auto& c : cases) {
        dialogs.messages.clear();
        AppEvents::album_edit({c.name, c.new_name});
        // An ASSERT, because the lines below index the first message and must not run when there
        // is none.
        ASSERT_EQ(dialogs.messages.size(), 1u) << c.name;
        EXPECT_EQ(dialogs.messages[0].message, c.message);
        EXPECT_EQ(dialogs.messages[0].caption, "Error");
        EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_ERROR);
    }
    EXPECT_EQ(project.album_names(), (Names{"Default", "Trip"}));
    EXPECT_EQ(project.active_album(), "Default");
    EXPECT_TRUE(topics.empty());

    dialogs.messages.clear();
    // A missing new name or an empty old one is not an error to report: no box is shown.
    AppEvents::album_edit({"Trip", std::nullopt});
    AppEvents::album_edit({"", "X"});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CullingTest, ARenamedAlbumGoesLastAndBecomesActive) {
    project.add_album("Beach");
    project.add_selected_photo_2_album("Default", "/s/a.jpg");
    // "Beach" is made active so that "Best" becoming active must come from the rename and not from
    // "Default" having been active before.
    project.set_active_album("Beach");
    AppEvents::album_edit({"Default", "Best"});
    EXPECT_EQ(project.album_names(), (Names{"Trip", "Beach", "Best"}));
    EXPECT_EQ(project.get_album_photos("Best"), PhotoList{"/s/a.jpg"});
    EXPECT_EQ(project.active_album(), "Best");
    EXPECT_EQ(topics, Names{"albums"});
}

TEST_F(CullingTest, DeletingTheActiveAlbumHandsOverToTheFirstRemaining) {
    project.add_album("Beach");
    // The albums are now Default, Trip, Beach, with the middle one active, so deleting it leaves
    // "Default" as the first remaining.
    project.set_active_album("Trip");
    // Deleting another album leaves the active one alone.
    AppEvents::album_delete({"Beach"});
    EXPECT_EQ(project.active_album(), "Trip");

    AppEvents::album_delete({"Trip"});
    EXPECT_EQ(project.album_names(), Names{"Default"});
    EXPECT_EQ(project.active_album(), "Default");
    // Selecting right after the handover proves that the new active album can really take photos.
    AppEvents::select_photo({"/s/a.jpg"});
    EXPECT_EQ(project.get_album_photos("Default"), PhotoList{"/s/a.jpg"});

    // The last album gone: the name stays, and selects change nothing until an album comes.
    AppEvents::album_delete({"Default"});
    EXPECT_TRUE(project.album_names().empty());
    EXPECT_EQ(project.active_album(), "Default");
    AppEvents::select_photo({"/s/b.jpg"});
    EXPECT_TRUE(project.all_selected_photos().empty());
    // Adding an album makes it active, which ends the state where selects are refused; the next
    // select lands in "New".
    AppEvents::album_add({"New"});
    AppEvents::select_photo({"/s/b.jpg"});
    EXPECT_EQ(project.get_album_photos("New"), PhotoList{"/s/b.jpg"});

    // Every delete also tells that statuses may have changed; the select with no
    // album left is refused and stays.
    EXPECT_EQ(topics, (Names{"albums", "status", "albums", "status", "status", "next", "albums", "status",
                             "refused", "albums", "status", "next"}));
    topics.clear();
    AppEvents::album_delete({""});
    EXPECT_TRUE(topics.empty());
}

TEST_F(CullingTest, ChoosingAnAlbumAsksForARecomputeUnderTheFilterInForce) {
    // A filter other than none is set first, so that the check below can tell "the filter was left
    // alone" from "the filter was reset".
    ui_state.set_photo_view_type(PhotoViewOptions::SELECTED);
    AppEvents::album_set_active({"Trip"});
    EXPECT_EQ(project.active_album(), "Trip");
    EXPECT_EQ(topics, Names{"filter none"});
    EXPECT_EQ(ui_state.photo_view_type(), PhotoViewOptions::SELECTED);
    // Without a name nothing is published: the list still holds the single entry from the command
    // before.
    AppEvents::album_set_active();
    EXPECT_EQ(topics, Names{"filter none"});
}

}  // namespace
