// The photo list controller on a running event loop: the scan, the filters, the
// position rules (also after a decision in a filtered view), work that waits for
// the new list, stale results dropped, the kept decodes of the neighbours, Skip
// Folder and Clean Missing, the position a reopened project resumes at, and a
// cancelled scan, with real photos on disk.

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "controllers/album_controller.h"
#include "controllers/photo_manager.h"
#include "controllers/selection_controller.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "photo_test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
using Topics = std::vector<std::string>;

namespace {

const std::string DATA = ORVANTA_TEST_DATA;

// Five real photos of five different sizes, in this scan order.
struct Sample {
    const char* name;
    const char* source;
    wxSize size;
};
const Sample SAMPLES[] = {
    {"0.png", "astronaut.png", {512, 512}},       {"1.png", "coffee.png", {600, 400}},
    {"2.png", "chelsea.png", {451, 300}},         {"3.jpg", "rocket.jpg", {640, 427}},
    {"4.png", "motorcycle_left.png", {741, 500}},
};

class PhotoManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventBus::instance().clear();
        ASSERT_TRUE(fs::exists(DATA + "/coffee.png")) << "tests/data is missing: run scripts/setup";
        manager = std::make_unique<PhotoManager>(project, ui_state, dialogs, DecodeGate::decoder(gate));
        recorder = std::make_unique<TopicRecorder>();
    }
    void TearDown() override {
        gate->release_all();
        manager.reset();
        recorder.reset();
        pump_for(50ms);
        EventBus::instance().clear();
    }

    // The five samples copied into `folder` below the scratch folder; returns their paths.
    PhotoList make_samples(const std::string& folder = "src") {
        PhotoList paths;
        fs::create_directories(scratch.path() / folder);
        for (const auto& sample : SAMPLES) {
            const fs::path target = scratch.path() / folder / sample.name;
            fs::copy_file(DATA + "/" + sample.source, target, fs::copy_options::overwrite_existing);
            paths.push_back(target.string());
        }
        return paths;
    }

    // Scans `folder` through the bus and waits until the first photo is shown.
    void scan(const std::string& folder) {
        const int loaded = recorder->count("loaded");
        AppEvents::project_set_source({folder});
        ASSERT_TRUE(pump_until([&] { return recorder->count("loaded") > loaded; }));
    }

    // Waits until the neighbours of the current photo are decoded.
    bool neighbours_decoded() {
        const std::size_t expected = 1u + (manager->current_index() > 0) +
                                     (manager->current_index() + 1 < manager->n_viewable_photos());
        return pump_until([&] { return manager->decoded_photo_count() == expected; });
    }

    // Waits until the next "hide.progress".
    bool recomputed() {
        const int hides = recorder->count("hide");
        return pump_until([&] { return recorder->count("hide") > hides; });
    }

    TempDir scratch{"photo_manager"};
    ProjectManager project;
    UIState ui_state;
    FakeDialogs dialogs;
    std::shared_ptr<DecodeGate> gate = std::make_shared<DecodeGate>();
    std::unique_ptr<PhotoManager> manager;
    std::unique_ptr<TopicRecorder> recorder;
};

}  // namespace

TEST_F(PhotoManagerTest, ScanFindsPhotosByNameInCodePointOrder) {
    const fs::path src = scratch.path() / "scan";
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories(src / "e.jpg");
    fs::create_directories(outside);
    for (const char* name : {"b.JPG", "A.jpeg", "c.png.txt", "d.gif", "e.jpg/f.png"}) {
        write_bytes(src / name, "not a photo");
    }
    write_bytes(outside / "g.png", "not a photo");
    fs::create_directory_symlink(outside, src / "linked");

    LogCapture log_lines;
    scan(src.string());
    const PhotoList expected{(src / "A.jpeg").string(), (src / "b.JPG").string(),
                             (src / "e.jpg/f.png").string()};
    EXPECT_EQ(manager->all_photos(), expected);
    EXPECT_EQ(manager->n_photos(), 3);
    EXPECT_EQ(manager->viewable_photos(), expected);
    EXPECT_EQ(manager->n_viewable_photos(), 3);
    EXPECT_EQ(manager->current_index(), 0);
    EXPECT_EQ(manager->get_current_photo(), expected[0]);
    // The file is no photo: the view gets an empty bitmap and still hears of it.
    EXPECT_FALSE(manager->photo_bitmap().IsOk());
    EXPECT_EQ(manager->current_photo_size(), wxSize(0, 0));
    EXPECT_EQ(recorder->topics,
              (Topics{"show:Loading Photos|Finding photos in source directory...",
                      "show:Filtering Photos|Updating photo list...", "list", "hide", "loaded"}));
    EXPECT_TRUE(log_lines.contains("info Found 3 photos in 2 folders.")) << log_lines.text();
    EXPECT_TRUE(log_lines.contains("info Updating viewable photos. Filter: ALL"));
    EXPECT_TRUE(log_lines.contains("info Viewable photos count: 3"));
}

TEST_F(PhotoManagerTest, PositionRulesAfterARecompute) {
    struct Case {
        int index_before;
        int list_size;
        int index_after;
    };
    const Case cases[] = {{5, 3, 0}, {5, 10, 5}, {5, 6, 5}, {6, 6, 0}, {-1, 4, 0}, {3, 0, -1}, {0, 1, 0}};
    for (const auto& c : cases) {
        PhotoList shown;
        for (int i = 0; i < c.list_size; ++i) shown.push_back("/nowhere/" + std::to_string(i) + ".jpg");
        manager->open_photo(c.index_before);
        recorder->topics.clear();
        LogCapture log_lines;
        manager->on_viewable_photos_updated(shown);
        EXPECT_EQ(manager->current_index(), c.index_after) << c.index_before << " in " << c.list_size;
        EXPECT_EQ(manager->n_viewable_photos(), c.list_size);
        EXPECT_TRUE(log_lines.contains("info Viewable photos count: " + std::to_string(c.list_size)));
        if (c.list_size == 0) {
            // No photo: the bitmap is cleared and the views hear of it at once.
            EXPECT_EQ(recorder->topics, (Topics{"list", "loaded", "hide"}));
            EXPECT_FALSE(manager->photo_bitmap().IsOk());
        } else {
            EXPECT_EQ(recorder->topics, (Topics{"list", "hide"}));
        }
        ASSERT_TRUE(pump_until([&] { return c.list_size == 0 || recorder->count("loaded") == 1; }));
    }
}

TEST_F(PhotoManagerTest, AFilterWithFewerPhotosPutsThePositionAtTheFirst) {
    PhotoList ten;
    for (int i = 0; i < 10; ++i) ten.push_back("/s/" + std::to_string(i) + ".jpg");
    manager->on_photos_found(ten);
    ASSERT_TRUE(recomputed());
    manager->open_photo(5);
    for (const char* photo : {"/s/7.jpg", "/gone/x.jpg", "/s/2.jpg"}) project.add_rejected_photo(photo);

    AppEvents::photo_filter_changed({PhotoViewOptions::REJECTED});
    EXPECT_EQ(ui_state.photo_view_type(), PhotoViewOptions::REJECTED);
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(manager->viewable_photos(), (PhotoList{"/s/7.jpg", "/gone/x.jpg", "/s/2.jpg"}));
    EXPECT_EQ(manager->current_index(), 0);

    // A request without a filter keeps the one in force.
    manager->open_photo(2);
    AppEvents::photo_filter_changed();
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(ui_state.photo_view_type(), PhotoViewOptions::REJECTED);
    EXPECT_EQ(manager->current_index(), 2);
}

TEST_F(PhotoManagerTest, NavigationStopsAtBothEndsWithoutALoad) {
    const PhotoList photos = make_samples();
    scan((scratch.path() / "src").string());
    ASSERT_EQ(manager->photo_bitmap().GetSize(), SAMPLES[0].size);
    ASSERT_TRUE(neighbours_decoded());
    const int calls = gate->total_calls();
    recorder->topics.clear();

    AppEvents::photo_prev();
    EXPECT_EQ(manager->current_index(), 0);
    for (int i = 1; i < 5; ++i) {
        AppEvents::photo_next();
        ASSERT_TRUE(pump_until([&] { return recorder->count("loaded") == i; }));
        EXPECT_EQ(manager->photo_bitmap().GetSize(), SAMPLES[i].size);
    }
    AppEvents::photo_next();
    pump_for(100ms);
    EXPECT_EQ(manager->current_index(), 4);
    EXPECT_EQ(recorder->count("loaded"), 4);
    // Each step found its photo decoded already; the one further on was decoded instead.
    EXPECT_EQ(gate->total_calls(), calls + 3);
}

TEST_F(PhotoManagerTest, StepsToAKeptNeighbourPublishAtOnceAndKeepAtMostThree) {
    const PhotoList photos = make_samples();
    scan((scratch.path() / "src").string());
    ASSERT_TRUE(neighbours_decoded());
    EXPECT_EQ(manager->decoded_photo_count(), 2u);

    auto step = [&](void (*publish)(const NoPayload&), int expected_index) {
        const int loaded = recorder->count("loaded");
        const int calls = gate->calls(photos[expected_index]);
        publish({});
        // Published from the kept decode, before the event loop turns.
        EXPECT_EQ(recorder->count("loaded"), loaded + 1);
        EXPECT_EQ(manager->current_index(), expected_index);
        EXPECT_EQ(manager->photo_bitmap().GetSize(), SAMPLES[expected_index].size);
        EXPECT_EQ(gate->calls(photos[expected_index]), calls);
        EXPECT_LE(manager->decoded_photo_count(), PhotoManager::MAX_DECODED_PHOTOS);
        ASSERT_TRUE(neighbours_decoded());
        EXPECT_LE(manager->decoded_photo_count(), PhotoManager::MAX_DECODED_PHOTOS);
    };
    for (int i = 1; i < 5; ++i) step(AppEvents::photo_next, i);
    for (int i = 3; i >= 0; --i) step(AppEvents::photo_prev, i);
    EXPECT_EQ(manager->current_photo_size(), SAMPLES[0].size);
}

// Two quick steps start two loads; whichever order their photos arrive in, only
// the second is shown, and the first is kept as its neighbour.
TEST_F(PhotoManagerTest, AnEarlierLoadIsNeverShownAfterALaterOne) {
    const PhotoList photos = make_samples();
    for (const bool first_finishes_last : {true, false}) {
        SCOPED_TRACE(first_finishes_last ? "first finishes last" : "first finishes first");
        manager = std::make_unique<PhotoManager>(project, ui_state, dialogs, DecodeGate::decoder(gate));
        gate->hold(photos[1]);
        gate->hold(photos[2]);
        const int calls_of_first = gate->calls(photos[1]) + 1;
        scan((scratch.path() / "src").string());
        ASSERT_TRUE(
            pump_until([&] { return gate->calls(photos[1]) == calls_of_first; }));  // the held prefetch
        const int loaded = recorder->count("loaded");

        AppEvents::photo_next();
        AppEvents::photo_next();
        EXPECT_EQ(manager->current_index(), 2);
        // The first decode to finish is delivered before the other is let go: it
        // is kept then (each photo here is the current one or its neighbour).
        const std::size_t kept = manager->decoded_photo_count();
        gate->release(photos[first_finishes_last ? 2 : 1]);
        ASSERT_TRUE(pump_until([&] { return manager->decoded_photo_count() > kept; }));
        gate->release(photos[first_finishes_last ? 1 : 2]);
        ASSERT_TRUE(neighbours_decoded());
        pump_for(100ms);
        EXPECT_EQ(recorder->count("loaded"), loaded + 1);
        EXPECT_EQ(manager->photo_bitmap().GetSize(), SAMPLES[2].size);

        // The earlier decode was not wasted: it is the previous photo now.
        AppEvents::photo_prev();
        EXPECT_EQ(manager->photo_bitmap().GetSize(), SAMPLES[1].size);
        EXPECT_EQ(gate->calls(photos[1]), calls_of_first);
    }
}

TEST_F(PhotoManagerTest, AResultForAnOlderRequestNumberIsDropped) {
    const PhotoList photos = make_samples();
    scan((scratch.path() / "src").string());
    const wxSize shown = manager->photo_bitmap().GetSize();
    const int loaded = recorder->count("loaded");
    manager->load_photo();  // a later request
    wxBitmap other(10, 10);
    manager->on_photo_loaded(other, photos[0], 1);
    EXPECT_EQ(manager->photo_bitmap().GetSize(), shown);
    EXPECT_EQ(recorder->count("loaded"), loaded + 1);  // only the later request's, from the kept decode
}

TEST_F(PhotoManagerTest, ALoadInProgressWhenTheListEmptiesIsIgnored) {
    const PhotoList photos = make_samples();
    gate->hold(photos[0]);
    AppEvents::project_set_source({(scratch.path() / "src").string()});
    ASSERT_TRUE(pump_until([&] { return gate->calls(photos[0]) == 1; }));

    manager->load_photos();  // as Reset does
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(manager->current_index(), -1);
    EXPECT_EQ(recorder->count("loaded"), 1);
    ASSERT_EQ(DecodeGate::tasks_holding(gate), 1) << "the held decode is still running";
    gate->release(photos[0]);
    // Its result is not kept (no photo is wanted now), so the test waits for the
    // task itself, then lets the event loop deliver what it posted.
    ASSERT_TRUE(pump_until([&] { return DecodeGate::tasks_holding(gate) == 0; }));
    pump_for(0ms);
    EXPECT_EQ(recorder->count("loaded"), 1);
    EXPECT_FALSE(manager->photo_bitmap().IsOk());
    EXPECT_EQ(manager->get_current_photo(), "");
}

TEST_F(PhotoManagerTest, OnlyTheLatestRecomputeIsApplied) {
    manager->on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"});
    ASSERT_TRUE(recomputed());
    project.add_rejected_photo("/s/b.jpg");
    project.add_selected_photos_2_active_album({"/s/c.jpg", "/s/a.jpg"});
    recorder->topics.clear();
    LogCapture log_lines;

    manager->update_viewable_photos(PhotoViewOptions::PENDING);
    manager->update_viewable_photos(PhotoViewOptions::SELECTED);
    // The recompute works on a copy taken when it was asked for.
    project.add_selected_photo_2_album("Default", "/s/b.jpg");
    ASSERT_TRUE(recomputed());
    pump_for(100ms);
    EXPECT_EQ(manager->viewable_photos(), (PhotoList{"/s/c.jpg", "/s/a.jpg"}));
    EXPECT_EQ(recorder->count("show:Filtering Photos|Updating photo list..."), 2);
    EXPECT_EQ(recorder->count("list"), 1);
    EXPECT_EQ(recorder->count("hide"), 1);
    const std::string text = log_lines.text();
    EXPECT_EQ(text.find("Viewable photos count"), text.rfind("Viewable photos count")) << text;
}

TEST_F(PhotoManagerTest, OnlyTheLatestScanIsApplied) {
    make_samples("first");
    const PhotoList second = make_samples("second");
    manager->load_photos((scratch.path() / "first").string());
    manager->load_photos((scratch.path() / "second").string());
    ASSERT_TRUE(recomputed());
    pump_for(200ms);
    EXPECT_EQ(manager->all_photos(), second);
    EXPECT_EQ(recorder->count("list"), 1);

    // A load without a folder also supersedes a scan still running.
    manager->load_photos((scratch.path() / "first").string());
    manager->load_photos(std::nullopt);
    ASSERT_TRUE(recomputed());
    pump_for(200ms);
    EXPECT_TRUE(manager->all_photos().empty());
    EXPECT_EQ(manager->n_photos(), 0);
    EXPECT_EQ(manager->current_index(), -1);
    EXPECT_EQ(recorder->count("list"), 2);
}

TEST_F(PhotoManagerTest, AStatusChangeRecomputesOnlyUnderAFilter) {
    manager->on_photos_found({"/s/a.jpg", "/s/b.jpg"});
    ASSERT_TRUE(pump_until([&] { return recorder->count("hide") == 1 && recorder->count("loaded") == 1; }));
    recorder->topics.clear();
    AppEvents::photo_status_changed();
    pump_for(100ms);
    EXPECT_TRUE(recorder->topics.empty());

    ui_state.set_photo_view_type(PhotoViewOptions::PENDING);
    project.add_rejected_photo("/s/a.jpg");
    AppEvents::photo_status_changed();
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(recorder->topics.front(), "show:Filtering Photos|Updating photo list...");
    EXPECT_EQ(manager->viewable_photos(), PhotoList{"/s/b.jpg"});
}

// A decision moves on to the photo that followed the decided one, whether the
// decided photo leaves the shown list (it is not stepped over), moves within it,
// or stays.
TEST_F(PhotoManagerTest, AfterADecisionThePhotoThatFollowedItIsCurrent) {
    AlbumController albums(project, dialogs);
    SelectionController selection(project, *manager, albums);
    const PhotoList all{"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"};
    auto p = [](const char* name) { return std::string("/s/") + name + ".jpg"; };
    enum class Decision { SELECT, REJECT };
    struct Case {
        const char* what;
        PhotoViewOptions filter;
        void (*prepare)(ProjectManager&);
        Decision decision;
        const char* decided;
        const char* current_after;
        int index_after;
    };
    auto none = [](ProjectManager&) {};
    auto three_rejected = [](ProjectManager& doc) {
        for (const char* photo : {"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"}) doc.add_rejected_photo(photo);
    };
    auto three_selected = [](ProjectManager& doc) {
        doc.add_selected_photos_2_active_album({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"});
    };
    auto three_flagged = [](ProjectManager& doc) {
        for (const char* photo : {"/s/a.jpg", "/s/b.jpg", "/s/c.jpg"})
            doc.add_to_list("review_required", photo);
    };
    const Case cases[] = {
        {"pending: the decided photo leaves", PhotoViewOptions::PENDING, none, Decision::REJECT, "b", "c", 1},
        {"pending: the last photo leaves", PhotoViewOptions::PENDING, none, Decision::SELECT, "e", "a", 0},
        {"all: nothing leaves", PhotoViewOptions::ALL, none, Decision::SELECT, "b", "c", 2},
        {"rejected: rejected again, it stays", PhotoViewOptions::REJECTED, three_rejected, Decision::REJECT,
         "b", "c", 2},
        {"rejected: selected, it leaves", PhotoViewOptions::REJECTED, three_rejected, Decision::SELECT, "b",
         "c", 1},
        {"selected: selected again, it moves to the end", PhotoViewOptions::SELECTED, three_selected,
         Decision::SELECT, "b", "c", 1},
        {"review: the decided photo leaves", PhotoViewOptions::REVIEW_REQUIRED, three_flagged,
         Decision::REJECT, "a", "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        project.reset_data();
        c.prepare(project);
        manager->on_photos_found(all);
        manager->update_viewable_photos(c.filter);
        ASSERT_TRUE(recomputed());
        const PhotoList before = manager->viewable_photos();
        const auto position = std::find(before.begin(), before.end(), p(c.decided));
        ASSERT_NE(position, before.end());
        manager->open_photo(static_cast<int>(position - before.begin()));

        if (c.decision == Decision::SELECT) {
            selection.select_photo(p(c.decided));
        } else {
            selection.reject_photo(p(c.decided));
        }
        // The following photo shows at once, before the new list is there.
        const bool last = position + 1 == before.end();
        EXPECT_EQ(manager->get_current_photo(), last ? p(c.decided) : *(position + 1));
        if (c.filter != PhotoViewOptions::ALL) ASSERT_TRUE(recomputed());
        EXPECT_EQ(manager->get_current_photo(), p(c.current_after));
        EXPECT_EQ(manager->current_index(), c.index_after);
    }
}

// Right after a decision, a quick trip to another filter and back comes back to
// the photo after the decided one: the filters wait for the decision's list.
TEST_F(PhotoManagerTest, AFilterChosenDuringARecomputeStartsFromTheListTheUserSees) {
    AlbumController albums(project, dialogs);
    SelectionController selection(project, *manager, albums);
    manager->on_photos_found({"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"});
    manager->update_viewable_photos(PhotoViewOptions::PENDING);
    ASSERT_TRUE(recomputed());
    selection.reject_photo(std::string("/s/a.jpg"));
    AppEvents::photo_filter_changed({PhotoViewOptions::ALL});
    EXPECT_EQ(ui_state.photo_view_type(), PhotoViewOptions::ALL) << "in force at once";
    AppEvents::photo_filter_changed({PhotoViewOptions::PENDING});
    ASSERT_TRUE(pump_until([&] { return manager->is_settled() && recorder->count("hide") >= 4; }));
    EXPECT_EQ(manager->viewable_photos(), (PhotoList{"/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"}));
    EXPECT_EQ(manager->get_current_photo(), "/s/b.jpg");
}

TEST_F(PhotoManagerTest, WorkWaitsForTheNewListAndRunsInTheOrderAsked) {
    make_samples();
    std::vector<std::string> ran;
    manager->load_photos((scratch.path() / "src").string());
    EXPECT_FALSE(manager->is_settled()) << "the scan is under way";
    manager->when_settled(
        [&] { ran.push_back("after the scan: " + std::to_string(manager->n_viewable_photos())); });
    EXPECT_TRUE(ran.empty());
    ASSERT_TRUE(recomputed());
    EXPECT_EQ(ran, std::vector<std::string>{"after the scan: 5"});

    ui_state.set_photo_view_type(PhotoViewOptions::PENDING);
    manager->update_viewable_photos();
    manager->when_settled([&] {
        ran.push_back("decide on " + fs::path(manager->get_current_photo()).filename().string());
        project.add_rejected_photo(manager->get_current_photo());
        AppEvents::photo_status_changed();  // a recompute again: the rest waits for it
    });
    manager->when_settled([&] { ran.push_back("then " + std::to_string(manager->n_viewable_photos())); });
    // "then 4", not "then 5": the second waited for the recompute that the first started.
    ASSERT_TRUE(pump_until([&] { return ran.size() == 3u; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"after the scan: 5", "decide on 0.png", "then 4"}));

    EXPECT_TRUE(manager->is_settled());
    manager->when_settled([&] { ran.push_back("at once"); });
    EXPECT_EQ(ran.back(), "at once");
}

TEST_F(PhotoManagerTest, TheGridFlagIsStoredAndTheListAnnounced) {
    AppEvents::view_grid_toggle({true});
    EXPECT_TRUE(ui_state.is_grid_view());
    AppEvents::view_grid_toggle();
    EXPECT_FALSE(ui_state.is_grid_view());
    EXPECT_EQ(recorder->topics, (Topics{"list", "grid:1", "list", "grid:0"}));
}

TEST_F(PhotoManagerTest, SkipFolderMovesToTheNextFolderAndStopsInTheLast) {
    project.set_source_directory("/s");
    manager->on_photos_found({"/s/a/1.jpg", "/s/a/2.jpg", "/s/a/b/3.jpg", "/s/a/c.jpg", "/s/d/4.jpg",
                              "/s/top.jpg", "/s/z/5.jpg", "/s/z/6.jpg"});
    ASSERT_TRUE(recomputed());
    ASSERT_EQ(manager->current_index(), 0);
    // Folders that interleave in code-point order count as separate folders.
    for (const int expected : {2, 3, 4, 5, 6}) {
        const int loaded = recorder->count("loaded");
        AppEvents::photo_skip_folder();
        EXPECT_EQ(manager->current_index(), expected);
        ASSERT_TRUE(pump_until([&] { return recorder->count("loaded") == loaded + 1; }));
    }
    const int loaded = recorder->count("loaded");
    AppEvents::photo_skip_folder();
    pump_for(100ms);
    EXPECT_EQ(manager->current_index(), 6);
    EXPECT_EQ(recorder->count("loaded"), loaded);

    manager->load_photos();
    ASSERT_TRUE(recomputed());
    AppEvents::photo_skip_folder();
    EXPECT_EQ(manager->current_index(), -1);
}

TEST_F(PhotoManagerTest, CleanMissingReportsWhatItRemovedAndScansAgain) {
    const PhotoList photos = make_samples();
    const std::string src = (scratch.path() / "src").string();
    project.set_source_directory(src);
    scan(src);
    project.add_rejected_photo(photos[1]);
    project.add_selected_photo_2_album("Default", photos[2]);

    AppEvents::edit_clean_missing();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "No missing photos found.");
    EXPECT_EQ(dialogs.messages[0].caption, "Clean Complete");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_INFORMATION);
    pump_for(100ms);
    EXPECT_EQ(recorder->count("show:Loading Photos|Finding photos in source directory..."), 1);

    // A photo outside the source folder whose file is there keeps its decision.
    const std::string outside = (scratch.path() / "elsewhere" / "kept.jpg").string();
    fs::create_directories(fs::path(outside).parent_path());
    fs::copy_file(photos[1], outside);
    project.add_rejected_photo(outside);
    fs::remove(photos[1]);
    fs::remove(photos[2]);
    project.add_rejected_photo("/gone/elsewhere.jpg");
    scan(src);
    AppEvents::edit_clean_missing();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].message, "Removed 3 missing photos from the project.");
    EXPECT_EQ(dialogs.messages[1].caption, "Clean Complete");
    EXPECT_EQ(dialogs.messages[1].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(project.rejected_photos(), PhotoList{outside});
    EXPECT_TRUE(project.get_album_photos("Default").empty());
    EXPECT_EQ(recorder->count("show:Loading Photos|Finding photos in source directory..."), 3);
    ASSERT_TRUE(recomputed());
}

// A source folder that cannot be read scans as empty; cleaning against that would
// wipe every decision, so nothing is removed.
TEST_F(PhotoManagerTest, CleanMissingRemovesNothingWhenTheSourceFolderIsGone) {
    const PhotoList photos = make_samples();
    const std::string src = (scratch.path() / "src").string();
    project.set_source_directory(src);
    scan(src);
    project.add_rejected_photo(photos[1]);
    fs::rename(src, scratch.path() / "unplugged");
    scan(src);
    ASSERT_TRUE(manager->all_photos().empty());

    AppEvents::edit_clean_missing();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].message, "The source folder is not available, so no photos were removed.");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_WARNING);
    EXPECT_EQ(project.rejected_photos(), PhotoList{photos[1]});
}

// A reopened project asks for the position it was saved at: once the scan's
// list is shown, that photo is current, clamped to the list; a save meanwhile
// keeps the asked position.
TEST_F(PhotoManagerTest, AScanShowsTheResumedPositionClampedToTheList) {
    const PhotoList samples = make_samples();
    const std::string folder = (scratch.path() / "src").string();
    const struct {
        std::int64_t saved;
        int shown;
    } cases[] = {{2, 2}, {4, 4}, {5, 4}, {1000, 4}, {0, 0}, {-1, 0}, {-30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("saved at " + std::to_string(c.saved));
        // A position carried over from before, which the resumed one replaces.
        manager->open_photo(3);
        manager->load_photos(folder);
        manager->resume_at(c.saved);
        EXPECT_EQ(manager->position_to_save(), c.saved);
        ASSERT_TRUE(pump_until([&] { return manager->is_settled(); }));
        EXPECT_EQ(manager->current_index(), c.shown);
        EXPECT_EQ(manager->get_current_photo(), samples[static_cast<std::size_t>(c.shown)]);
        EXPECT_EQ(manager->position_to_save(), c.shown);
    }

    // A later request forgets the asked position: a reset empties the list, and
    // the next scan starts from the first photo.
    manager->load_photos(folder);
    manager->resume_at(4);
    manager->load_photos(std::nullopt);
    ASSERT_TRUE(pump_until([&] { return manager->is_settled(); }));
    EXPECT_EQ(manager->current_index(), -1);
    EXPECT_EQ(manager->position_to_save(), -1);
    manager->load_photos(folder);
    ASSERT_TRUE(pump_until([&] { return manager->is_settled(); }));
    EXPECT_EQ(manager->current_index(), 0);

    // Without a scan under way there is nothing to resume.
    manager->resume_at(3);
    EXPECT_EQ(manager->position_to_save(), 0);
    manager->update_viewable_photos();
    ASSERT_TRUE(pump_until([&] { return manager->is_settled(); }));
    EXPECT_EQ(manager->current_index(), 0);
}

// A cancelled scan stops at the directory entry where it was, its list never
// arrives, and the list shown before stays with its position; work that waited
// for the new list runs on the old one.
TEST_F(PhotoManagerTest, ACancelledScanStopsWhereItIsAndTheListStaysAsItWas) {
    const PhotoList first = make_samples("first");
    const PhotoList second = make_samples("second");
    scan((scratch.path() / "first").string());
    manager->next_photo();
    auto gate = std::make_shared<ScanGate>();
    manager->set_scan_hook(ScanGate::hook(gate));
    recorder->topics.clear();

    manager->load_photos((scratch.path() / "second").string());
    manager->resume_at(4);
    bool waited = false;
    manager->when_settled([&] { waited = true; });
    ASSERT_TRUE(pump_until([&] { return gate->holding(); }));
    EXPECT_FALSE(waited);
    AppEvents::cancel_task();
    EXPECT_TRUE(manager->is_settled());
    EXPECT_TRUE(waited);
    ASSERT_TRUE(pump_until([&] { return manager->background_work() == 0; }));
    EXPECT_TRUE(gate->saw_stop());
    EXPECT_EQ(gate->entries(), 1) << "the scan went on after it was told to stop";
    pump_for(200ms);
    EXPECT_EQ(manager->all_photos(), first);
    EXPECT_EQ(manager->viewable_photos(), first);
    EXPECT_EQ(manager->current_index(), 1);
    EXPECT_EQ(manager->position_to_save(), 1);
    EXPECT_EQ(recorder->count("list"), 0);

    // A cancel with no scan under way changes nothing; the next scan runs in full.
    AppEvents::cancel_task();
    EXPECT_EQ(manager->all_photos(), first);
    manager->set_scan_hook(nullptr);
    scan((scratch.path() / "second").string());
    EXPECT_EQ(manager->all_photos(), second);
}
