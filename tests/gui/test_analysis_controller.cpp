// The analysis controller on real photos, with its pool and coordinator thread,
// inside a running event loop: requests, progress, cancel, completion and reset.

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "analysis/analysis_result.h"
#include "analysis/image_analysis.h"
#include "app/main_window.h"
#include "controllers/analysis_controller.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "saving/continuous_saver.h"
#include "temp_home.h"
#include "test_eye_check.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

constexpr long INFO_BOX = wxOK | wxICON_INFORMATION;
// An upper bound, not a pause: pump_until is given a condition with it, and the surrounding ASSERT
// fails when the condition never comes true.
constexpr auto RUN_TIMEOUT = 60s;

std::string data_photo(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(ORVANTA_FIXTURES) + "/" + name; }

// Photos finish in an order that varies from run to run, so lists that follow completion are
// compared as sets. A set hides repeats: a photo stored twice would pass here, so tests that care
// about duplicates compare the list itself or its size.
std::set<std::string> as_set(const PhotoList& photos) { return {photos.begin(), photos.end()}; }

// The analysis topics in the order published: "show:<title>|<message>",
// "progress:<value>|<message>", "hide", "status", "task:<event>"; and the photos
// of the last "task.event".
class AnalysisTopics {
public:
    // The handlers capture this, so the object has to stay where it was built; the fixture holds
    // it by unique_ptr. _subs is declared after the vectors the handlers write to and is therefore
    // destroyed before them.
    AnalysisTopics() {
        // Every report names the analysis, so that the modal dialog leaves it to the window.
        _subs += AppEventSubscriptions::show_progress([this](const ShowProgressPayload& p) {
            EXPECT_EQ(p.task, std::string(ANALYSIS_TASK));
            // A missing title or message is recorded as empty text, so a show without either
            // becomes "show:|" and still counts as a topic.
            topics.push_back("show:" + p.title.value_or("") + "|" + p.message.value_or(""));
        });
        _subs += AppEventSubscriptions::update_progress([this](const UpdateProgressPayload& p) {
            EXPECT_EQ(p.task, std::string(ANALYSIS_TASK));
            topics.push_back("progress:" + std::to_string(p.value) + "|" + p.message.value_or(""));
        });
        _subs += AppEventSubscriptions::hide_progress([this](const HideProgressPayload& p) {
            // A hide that does not name the analysis gets its own text instead of failing here, so
            // it shows up as a difference wherever a test compares the exact sequence.
            topics.push_back(p.task == std::string(ANALYSIS_TASK) ? "hide" : "hide:untasked");
        });
        _subs += AppEventSubscriptions::photo_status_changed(
            [this](const NoPayload&) { topics.push_back("status"); });
        _subs += AppEventSubscriptions::task_event([this](const EventDataPayload& p) {
            topics.push_back("task:" + p.event.value_or(""));
            // Each task event is recorded above, but only one that reads as an analysis completion
            // replaces the photos and the result. Both stay in place when a test clears topics, so
            // they describe the latest completed run, not necessarily one since the clearing.
            if (const auto result = AnalysisComplete::read(p)) {
                task_photos = result->marked;
                last_result = result;
            }
        });
    }
    // rfind with position 0 matches only at the start of a topic. The prefix may be a whole
    // family, as "task:" is, and count("hide") would include "hide:untasked" too.
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(topics.begin(), topics.end(),
                                              [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }
    // Cuts the nine characters of "progress:" off each match, so "progress:33|Analyzed 1/3" is
    // returned as "33|Analyzed 1/3".
    std::vector<std::string> progress() const {
        std::vector<std::string> values;
        for (const auto& t : topics)
            if (t.rfind("progress:", 0) == 0) values.push_back(t.substr(9));
        return values;
    }
    // The topics of a run without the "photo.status_changed" of the results it
    // stored while it went on, which come as the photos happen to finish.
    std::vector<std::string> without_stores() const {
        std::vector<std::string> kept;
        // The first "hide" divides the run: a "status" before it is dropped, one after it is kept,
        // so show, status, progress, hide, status, task loses just its second entry. With no
        // "hide" the iterator is end() and each "status" goes. After several runs only the first
        // "hide" counts, so topics should hold a single run.
        const auto hide = std::find(topics.begin(), topics.end(), "hide");
        for (auto it = topics.begin(); it != topics.end(); ++it) {
            if (it < hide && *it == "status") continue;
            kept.push_back(*it);
        }
        return kept;
    }
    std::vector<std::string> topics;
    PhotoList task_photos;
    std::optional<AnalysisComplete> last_result;

private:
    EventSubscriptions _subs;
};

// A 3000 x 3000 JPEG of the astronaut, so that each check takes long enough for
// a cancel to land mid-run; many names link to it. Made once per test process.
class SlowPhotos {
public:
    SlowPhotos() {
        // The photo tiled 6 by 6: large, and as sharp as the photo itself (an
        // enlarged one would be soft, and flagged).
        cv::Mat big;
        // imread gives an empty image when the file cannot be read, which repeat would not accept.
        // The fixture's SetUp checks that astronaut.png exists before a test body can get here.
        cv::repeat(cv::imread(data_photo("astronaut.png")), 6, 6, big);
        cv::imwrite(_dir.file("big.jpg"), big, {cv::IMWRITE_JPEG_QUALITY, 90});
    }
    // Two small blurry photos first, then `big` large ones.
    PhotoList list(const std::string& tag, int big) const {
        // The list is two longer than `big`: list("cancel", 40) gives 42 photos, from
        // cancel_blur0.jpg to cancel_big39.jpg. Expected totals in the tests include those two.
        PhotoList photos;
        for (int i = 0; i < 2; ++i)
            photos.push_back(link(data_photo("focus/out_of_focus.jpg"), tag + "_blur", i));
        for (int i = 0; i < big; ++i) photos.push_back(link(_dir.file("big.jpg"), tag + "_big", i));
        return photos;
    }
    // Goes by the path alone, relying on the stem that list() gives its links. A tag or directory
    // name containing "_blur" would make large photos count as blurry.
    static bool is_blur(const std::string& photo) { return photo.find("_blur") != std::string::npos; }

private:
    std::string link(const std::string& target, const std::string& stem, int i) const {
        const fs::path path =
            _dir.path() / (stem + std::to_string(i) + fs::path(target).extension().string());
        // A link that is already there is reused, so asking twice with the same tag yields the
        // same paths. Different tags give different paths to the same image, which the analysis
        // takes as separate photos; the target's extension is kept in the link's name.
        if (!fs::exists(path)) fs::create_symlink(target, path);
        return path.string();
    }
    TempDir _dir{"analysis"};
};

const SlowPhotos& slow_photos() {
    // Built at the first call and kept until the process ends, so tests that never ask for large
    // photos do not pay for them. The directory is shared between tests, which is why each passes
    // its own tag.
    static const SlowPhotos photos;
    return photos;
}

// A test calls start() to build the controller, then talks to it through AppEvents just as the
// window would, and reads the outcome from the recorded topics, the fake dialogs, the log and the
// project. Results arrive through the event loop, so a test has to pump between a request and its
// checks.
class AnalysisControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"astronaut.png", "astronaut_eyes_closed.png", "coffee.png"}) {
            // A fatal failure in SetUp makes the framework skip the test body, so a missing photo
            // is reported once by name instead of as a string of odd analysis results.
            ASSERT_TRUE(fs::exists(data_photo(name))) << data_photo(name) << " is missing: run scripts/setup";
        }
        // Clearing has to come before the recorder subscribes: done afterwards, it would remove
        // the recorder's own handlers along with those left by an earlier test.
        EventBus::instance().clear();
        topics = std::make_unique<AnalysisTopics>();
    }
    void TearDown() override {
        // The order matters: the controller goes first, the short pump then delivers what is still
        // queued while the recorder exists to receive it, and only then is the recorder dropped.
        controller.reset();
        pump_for(50ms);
        topics.reset();
        EventBus::instance().clear();
    }
    void start(const EyeCheck& check = test_eye_check()) {
        // The limits are handed over as a function that reads the member when called, so a test
        // can assign to `limits` without building another controller. On a second start() the new
        // controller is constructed before the assignment destroys the old one.
        controller = std::make_unique<AnalysisController>(project, dialogs, check, findings,
                                                          [this] { return limits; });
    }
    // Requests the photos and waits for the run's "task.event".
    void analyze_and_wait(const PhotoList& photos) {
        // Counted before the request, so the end of an earlier run cannot satisfy the wait. The
        // request must lead to a run: one whose photos are already analysed publishes no task
        // event, and the wait would last the full timeout.
        const int before = topics->count("task:");
        AppEvents::tools_analyze({photos});
        // An ASSERT inside a helper returns from the helper only; the test goes on with its next
        // line even when the run did not end.
        ASSERT_TRUE(pump_until([&] { return topics->count("task:") > before; }, RUN_TIMEOUT));
    }
    // Asks for `photos` again and checks that the run takes up only `left` of
    // them; the run is cancelled at once.
    void expect_next_run_takes(const PhotoList& photos, std::size_t left) {
        // Starting from an empty record makes front() the "show" of this request and lets the wait
        // below look for exactly one task event. The text is read without pumping first, so it is
        // published during the tools_analyze call itself.
        topics->topics.clear();
        AppEvents::tools_analyze({photos});
        EXPECT_EQ(topics->topics.front(),
                  "show:Analyzing Photos|Analyzing " + std::to_string(left) + " photos...");
        AppEvents::cancel_task();
        ASSERT_TRUE(pump_until([&] { return topics->count("task:") == 1; }, RUN_TIMEOUT));
    }
    // Compares whole lines, level included: "INFO Resetting analysis data." matches, the same text
    // without "INFO " does not.
    bool logged(const std::string& line) const {
        const auto lines = log.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int logged_count(const std::string& line) const {
        const auto lines = log.lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // The run's end reached the window as a result, not as a box that would take
    // the keys typed at that moment.
    void expect_closing(bool cancelled, std::size_t processed, std::size_t marked) {
        // The streamed text is evaluated only when the check fails, which means the list has an
        // entry, so front() is never called on an empty vector.
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().message;
        ASSERT_TRUE(topics->last_result);
        EXPECT_EQ(topics->last_result->cancelled, cancelled);
        EXPECT_EQ(topics->last_result->processed, processed);
        EXPECT_EQ(topics->last_result->marked.size(), marked);
    }
    void expect_only_message(const std::string& message, const std::string& caption, long style = INFO_BOX) {
        // Must be fatal, since the lines below index the first box. The list is emptied at the
        // end, so that successive calls each see only the boxes opened in between, and
        // expect_closing can later demand that there are none.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].message, message);
        EXPECT_EQ(dialogs.messages[0].caption, caption);
        EXPECT_EQ(dialogs.messages[0].style, style);
        dialogs.messages.clear();
    }

    // Members are destroyed in reverse order, so the declaration order is a rule: findings refers
    // to project, and the controller uses project, findings, limits and dialogs. It stands last
    // and so goes first, even if TearDown has not already reset it.
    LogCapture log;
    ProjectManager project;
    AnalysisFindings findings{project};
    AnalysisLimits limits;
    FakeDialogs dialogs;
    std::unique_ptr<AnalysisTopics> topics;
    std::unique_ptr<AnalysisController> controller;
};

}  // namespace

TEST_F(AnalysisControllerTest, WithoutTheModelWarnsOnceAndChecksOnlyForBlur) {
    const EyeCheck missing("/nonexistent/face_landmarker.task");
    ASSERT_FALSE(missing.MEDIAPIPE_AVAILABLE);
    start(missing);

    // Two forms of an empty request, one without a list and one with a list of no photos. Each
    // logs that nothing was provided, while the warning about the model comes with the first and
    // is not repeated.
    AppEvents::tools_analyze({});
    AppEvents::tools_analyze({PhotoList{}});
    expect_only_message(
        "MediaPipe model file not found. Eye blink detection disabled. Only blur detection will run.",
        "Warning", wxOK | wxICON_WARNING);
    EXPECT_EQ(logged_count("WARNING MediaPipe model file not found. Eye blink detection disabled."), 1);
    EXPECT_EQ(logged_count("INFO No photos provided for analysis."), 2);
    // Gives anything published late a chance to arrive; without pumping, the emptiness check below
    // would pass before a delayed topic could be seen.
    pump_for(100ms);
    EXPECT_TRUE(topics->topics.empty());

    // The closed eyes go unnoticed; the blurry photo is still found.
    const std::string closed = data_photo("astronaut_eyes_closed.png"),
                      blurry = data_photo("focus/out_of_focus.jpg");
    analyze_and_wait({closed, blurry});
    EXPECT_EQ(project.review_required_photos(), PhotoList{blurry});
    EXPECT_EQ(as_set(project.analyzed_photos()), as_set({closed, blurry}));
    // Both photos count as processed and one as marked. This also shows that the real run raised
    // no second warning, because expect_only_message emptied the boxes before it.
    expect_closing(false, 2, 1);
}

TEST_F(AnalysisControllerTest, ThreePhotosReportProgressInOrderThenComplete) {
    start();
    const PhotoList photos = {data_photo("astronaut.png"), data_photo("coffee.png"),
                              fixture("blur_just_above_100.png")};
    analyze_and_wait(photos);

    // The percentage is an integer division of finished by total: 1 * 100 / 3 is 33, 2 * 100 / 3
    // is 66 and the last is exactly 100. The numbers count finished photos, so the sequence is
    // fixed whichever photo finishes first.
    EXPECT_EQ(topics->without_stores(), (std::vector<std::string>{
                                  "show:Analyzing Photos|Analyzing 3 photos...", "progress:33|Analyzed 1/3",
                                  "progress:66|Analyzed 2/3", "progress:100|Analyzed 3/3", "hide", "status",
                                  "task:analysis_complete"}));
    EXPECT_TRUE(topics->task_photos.empty());
    expect_closing(false, 3, 0);
    EXPECT_TRUE(logged("INFO Starting analysis for 3 photos."));
    EXPECT_TRUE(logged("INFO Analysis complete. No issues found."));
    EXPECT_EQ(as_set(project.analyzed_photos()), as_set(photos));
    EXPECT_TRUE(project.review_required_photos().empty());
    EXPECT_FALSE(controller->is_running());
}

TEST_F(AnalysisControllerTest, MarksBlurryPhotosAndClosedEyesOnRealPhotos) {
    ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
    start();
    const std::string open = data_photo("astronaut.png"), closed = data_photo("astronaut_eyes_closed.png"),
                      blurry = data_photo("focus/out_of_focus.jpg"), no_face = data_photo("coffee.png"),
                      missing = data_photo("no_such_photo.jpg");
    // A selected photo that gets marked stays in its album.
    project.add_selected_photo_2_album("Default", closed);

    analyze_and_wait({open, closed, blurry, no_face, missing});

    EXPECT_EQ(as_set(project.review_required_photos()), as_set({closed, blurry}));
    // Compared as lists, order included. This works because the project had no marks before the
    // run; the event carries the photos marked by the run, while the project's list would also
    // hold older marks.
    EXPECT_EQ(topics->task_photos, project.review_required_photos());
    // The unreadable photo counts as analysed, unmarked.
    EXPECT_EQ(as_set(project.analyzed_photos()), as_set({open, closed, blurry, no_face, missing}));
    EXPECT_EQ(project.get_album_photos("Default"), PhotoList{closed});
    EXPECT_EQ(topics->progress().back(), "100|Analyzed 5/5");
    expect_closing(false, 5, 2);
    EXPECT_TRUE(
        logged("INFO Analysis complete. Found 2 photos with potential issues. "
               "These photos have been marked for review."));
    EXPECT_TRUE(logged("WARNING Could not read image for blur check: " + missing));
}

TEST_F(AnalysisControllerTest, AnalysedPhotosAreSkippedUntilAReset) {
    start();
    const std::string a = data_photo("coffee.png"), b = fixture("blur_just_above_100.png");
    // No findings are stored for this photo: its entry in the project's list is enough to have it
    // skipped.
    project.add_to_list("analyzed_photos", a);

    // Analysed photos are left out and a photo named twice is checked once.
    analyze_and_wait({a, b, b});
    EXPECT_EQ(topics->topics.front(), "show:Analyzing Photos|Analyzing 1 photos...");
    EXPECT_EQ(topics->progress(), std::vector<std::string>{"100|Analyzed 1/1"});
    // The order is certain here: a was in the list before the run, and b is the one photo the run
    // could append.
    EXPECT_EQ(project.analyzed_photos(), (PhotoList{a, b}));
    dialogs.messages.clear();

    topics->topics.clear();
    AppEvents::tools_analyze({PhotoList{b, a}});
    expect_only_message("All photos in the current view have already been analyzed.", "Analysis Complete");
    EXPECT_TRUE(logged("INFO All photos in the current view have already been analyzed."));

    // Puts a mark in place, so that the empty review list after the reset shows something was
    // removed.
    project.add_to_list("review_required", a);
    AppEvents::tools_reset_analysis();
    expect_only_message("Analysis data has been reset.", "Reset Complete");
    EXPECT_TRUE(logged("INFO Resetting analysis data."));
    // The record was cleared before the refused request, so this single "status" belongs to the
    // reset, and the request that found nothing to do published no topic.
    EXPECT_EQ(topics->topics, std::vector<std::string>{"status"});
    EXPECT_TRUE(project.analyzed_photos().empty());
    EXPECT_TRUE(project.review_required_photos().empty());

    analyze_and_wait({b, a});
    // Index 1, not 0: the record was not cleared after the reset, whose "status" still stands
    // first. Both photos are taken up again.
    EXPECT_EQ(topics->topics[1], "show:Analyzing Photos|Analyzing 2 photos...");
}

TEST_F(AnalysisControllerTest, CancelMidRunStoresTheResultsTakenSoFar) {
    start();
    const PhotoList photos = slow_photos().list("cancel", 40);
    // Cancelled as the strip's button does it: from the handler of an update,
    // the second, by when both small blurry photos are done on any machine: the
    // large ones take several times as long (a photo without a face is not
    // always the quickest: its detector looks twice at every doubtful spot).
    EventSubscriptions abort_button;
    int updates = 0;
    abort_button += AppEventSubscriptions::update_progress([&updates](const UpdateProgressPayload&) {
        // Tested with == and not >=, so the cancel is requested once although more updates may
        // follow.
        if (++updates == 2) AppEvents::cancel_task();
    });
    analyze_and_wait(photos);

    const PhotoList& processed = project.analyzed_photos();
    const std::size_t k = processed.size();
    // How many photos finish before the cancel takes effect varies, so the checks are written in
    // terms of k. The bounds keep the test meaningful: with k at 0 no result was kept, with k at
    // 42 nothing was cut short.
    ASSERT_GE(k, 1u);
    ASSERT_LT(k, photos.size());
    // The last update reported must agree with what was stored. With k = 5, 5 * 100 / 42 is 11 in
    // integers, giving "11|Analyzed 5/42".
    EXPECT_EQ(topics->progress().back(),
              std::to_string(k * 100 / 42) + "|Analyzed " + std::to_string(k) + "/42");
    expect_closing(true, k, std::count_if(processed.begin(), processed.end(), SlowPhotos::is_blur));
    EXPECT_TRUE(logged("INFO Cancellation requested for analysis task."));
    EXPECT_TRUE(logged("INFO Analysis task cancelled by user."));
    EXPECT_TRUE(logged("INFO Analysis cancelled. " + std::to_string(k) + " photos were processed."));

    // The blurry photos checked so far are marked, and "task.event" carries them.
    PhotoList blurry_processed;
    std::copy_if(processed.begin(), processed.end(), std::back_inserter(blurry_processed),
                 SlowPhotos::is_blur);
    EXPECT_FALSE(blurry_processed.empty());
    // Marks are stored in the same order as the analysed photos, so filtering the analysed list
    // gives the expected list exactly, not just as a set.
    EXPECT_EQ(project.review_required_photos(), blurry_processed);
    EXPECT_EQ(topics->task_photos, blurry_processed);
    // A cancelled run closes with the same three topics as a completed one; whether it was
    // cancelled is told by the result in the event, not by its name.
    const std::vector<std::string> tail(topics->topics.end() - 3, topics->topics.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"hide", "status", "task:analysis_complete"}));
    EXPECT_FALSE(controller->is_running());

    // The next request takes up the photos left over.
    abort_button.clear();
    // The handler that cancels on the second update is removed first, so that the cancel in this
    // run comes from the helper. If 5 of the 42 were stored, the new run has to announce 37.
    expect_next_run_takes(photos, photos.size() - k);
}

TEST_F(AnalysisControllerTest, ASecondRequestWhileRunningIsIgnored) {
    start();
    AppEvents::tools_analyze({slow_photos().list("second", 10)});
    // True without pumping: the run counts as started when tools_analyze returns, so the request
    // that follows is sure to meet a running analysis.
    ASSERT_TRUE(controller->is_running());
    AppEvents::tools_analyze({PhotoList{data_photo("coffee.png")}});
    EXPECT_TRUE(logged("WARNING Analysis is already running. Ignoring request."));
    EXPECT_EQ(topics->count("show:"), 1);

    ASSERT_TRUE(pump_until([&] { return topics->count("task:") == 1; }, RUN_TIMEOUT));
    // Two small and ten large photos. The refused request is dropped, not queued: its photo is
    // missing from the list even after the run has ended.
    EXPECT_EQ(project.analyzed_photos().size(), 12u);
    EXPECT_EQ(std::count(project.analyzed_photos().begin(), project.analyzed_photos().end(),
                         data_photo("coffee.png")),
              0);
}

TEST_F(AnalysisControllerTest, DestroyedMidRunNothingMoreArrives) {
    start();
    AppEvents::tools_analyze({slow_photos().list("destroyed", 40)});
    // Waits for one finished photo, so that the controller is destroyed with work done and, out of
    // 42 photos, plenty still to do.
    ASSERT_TRUE(pump_until([&] { return topics->count("progress:") > 0; }, RUN_TIMEOUT));
    controller.reset();
    // Both snapshots are copies. A reference to the project's list would compare it with itself
    // below and could never show a late result.
    const auto seen = topics->topics;
    const PhotoList stored = project.analyzed_photos();
    pump_for(1500ms);
    EXPECT_EQ(topics->topics, seen);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(project.analyzed_photos(), stored);
}

TEST_F(AnalysisControllerTest, FinishedPhotosReachTheProjectFileWhileTheRunGoesOn) {
    start();
    const TempDir dir("kept_as_they_come");
    const std::string project_file = dir.file("shoot.json");
    project.set_project_path(project_file);
    ASSERT_TRUE(project.save_project());
    ContinuousSaver saver(project, dir.file("recovery.json"), nullptr, nullptr);
    // 82 photos, so that the run is long enough for a write to land before it ends; the check on
    // is_running below reports it when that was not so.
    const PhotoList photos = slow_photos().list("kept", 80);
    // Reads the file afresh at each call. A read that does not succeed counts as an empty list, so
    // polling simply goes on until the file can be read.
    auto on_disk = [&](const std::string& key) {
        const JsonReadResult read = read_json_file(project_file);
        return read.status == JsonReadStatus::ok ? read.value[key].get<PhotoList>() : PhotoList{};
    };

    AppEvents::tools_analyze({photos});
    // The finished photos are written while later ones are still being checked.
    ASSERT_TRUE(pump_until([&] { return !on_disk("analyzed_photos").empty(); }, RUN_TIMEOUT));
    ASSERT_TRUE(controller->is_running()) << "the run ended before anything it found was on disk";
    // Read before the findings and the marks: the run adds to what is stored, so a write between
    // the reads can only add to the later two. Each photo in this list must therefore have its
    // findings in the other file.
    const PhotoList first_on_disk = on_disk("analyzed_photos");
    const FindingsStore side =
        FindingsStore::from_json(read_json_file(findings_file_for(project_file)).value);
    // Their marks are on disk too.
    const std::set<std::string> marked_on_disk = as_set(on_disk("review_required"));
    for (const std::string& photo : first_on_disk) {
        ASSERT_NE(side.find(photo), nullptr) << photo;
        // Checked in both directions: a photo with a reason for review must be marked on disk, and
        // one without a reason must not be.
        EXPECT_EQ(marked_on_disk.contains(photo), review_reasons(*side.find(photo), limits).any()) << photo;
    }

    AppEvents::cancel_task();
    ASSERT_TRUE(pump_until([&] { return topics->count("task:") == 1; }, RUN_TIMEOUT));
    const std::size_t k = project.analyzed_photos().size();
    ASSERT_GE(k, first_on_disk.size());
    // The list in memory is complete when the task event arrives, but the file follows later, so
    // it is polled until the two agree, order included.
    ASSERT_TRUE(pump_until([&] { return on_disk("analyzed_photos") == project.analyzed_photos(); }, 10s));

    // Opened again from disk, only the photos left over are analysed.
    controller.reset();
    ProjectManager reopened;
    AnalysisFindings reopened_findings(reopened);
    ASSERT_TRUE(reopened.load_project(project_file));
    // The fixture's controller was reset before this one is built; with both alive, each would
    // answer the requests published on the shared bus. It is declared after the project and
    // findings it uses and so is destroyed before them.
    AnalysisController again(reopened, dialogs, test_eye_check(), reopened_findings,
                             [] { return AnalysisLimits{}; });
    expect_next_run_takes(photos, photos.size() - k);
}

TEST_F(AnalysisControllerTest, FindingsMadeWithoutTheFaceModelAreMadeAgainWithIt) {
    ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
    const std::string closed = data_photo("astronaut_eyes_closed.png"), no_face = data_photo("coffee.png");
    const EyeCheck missing("/nonexistent/face_landmarker.task");
    start(missing);
    analyze_and_wait({closed, no_face});
    // No marks, although one photo has closed eyes: without the model they cannot be noticed. Both
    // photos are now listed as analysed, which makes the second run below more than a first
    // analysis.
    EXPECT_TRUE(project.review_required_photos().empty());

    // The face model is there at the next start: the eyes are checked now, once.
    start();
    // Drops the warning about the missing model, which would otherwise fail the check for a single
    // box at the end.
    dialogs.messages.clear();
    topics->topics.clear();
    analyze_and_wait({closed, no_face});
    // The photo without a face is taken up as well: what decides is whether the eyes were checked
    // when its findings were made, not whether they contain a face.
    EXPECT_EQ(topics->topics.front(), "show:Analyzing Photos|Analyzing 2 photos...");
    EXPECT_EQ(project.review_required_photos(), PhotoList{closed});
    dialogs.messages.clear();
    // The new findings count as complete, so the same request now ends in a box instead of a third
    // run.
    AppEvents::tools_analyze({PhotoList{closed, no_face}});
    expect_only_message("All photos in the current view have already been analyzed.", "Analysis Complete");
}

TEST_F(AnalysisControllerTest, MarksFollowTheLimitsInForceWhenTheResultsAreStored) {
    start();
    const std::string sharp = fixture("blur_just_above_100.png");
    // Changed once the run has started, before its result is stored.
    EventSubscriptions settings_applied;
    settings_applied += AppEventSubscriptions::show_progress([this](const ShowProgressPayload&) {
        // The photo passes the default blur limit but not 150. The handler runs while the run is
        // being announced, so a mark proves that the limits are read when the result is stored,
        // not copied at the request.
        limits = {150, 0.2};
    });
    analyze_and_wait({sharp});
    EXPECT_EQ(project.review_required_photos(), PhotoList{sharp});
}

TEST(AnalysisControllerInMainWindow, TheWindowBuildsOneThatAnswersTheToolsTopics) {
    EventBus::instance().clear();
    TempHome home;
    FakeDialogs dialogs;
    // Made with new and never deleted here: a wxWidgets top-level window is disposed of with
    // Destroy(), which postpones the deletion to the event loop. The pump after it lets that
    // happen while `dialogs`, to which the window was given a reference, still exists.
    auto* window = new MainWindow(dialogs, test_eye_check());
    // Gives the reset something to remove, so that the empty list shows that the window's own
    // project was reached.
    window->project().add_to_list("analyzed_photos", data_photo("coffee.png"));
    AppEvents::tools_reset_analysis();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Reset Complete");
    EXPECT_TRUE(window->project().analyzed_photos().empty());
    window->Destroy();
    pump_for(100ms);
    EventBus::instance().clear();
}

TEST_F(AnalysisControllerTest, ADamagedModelIsCalledDamagedNotMissing) {
    const TempDir dir("damaged_model");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before EyeCheck opens it.
    std::ofstream(dir.file("face_landmarker.task")) << "not the face models";
    const EyeCheck damaged(dir.file("face_landmarker.task"));
    ASSERT_EQ(damaged.model, EyeCheck::Model::damaged);
    start(damaged);
    // An empty request is enough, since the warning comes with the first request whether or not it
    // names photos.
    AppEvents::tools_analyze({PhotoList{}});
    expect_only_message(
        "MediaPipe model file is damaged. Eye blink detection disabled. Only blur detection will run.", "Warning",
        wxOK | wxICON_WARNING);
    EXPECT_TRUE(logged("WARNING MediaPipe model file is damaged. Eye blink detection disabled."));
}

TEST_F(AnalysisControllerTest, FindingsAreKeptBesideTheProjectAndAChangedPhotoIsAnalysedAgain) {
    ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
    start();
    const TempDir dir("findings_run");
    const std::string face = (dir.path() / "face.png").string(), sharp = (dir.path() / "sharp.png").string();
    // Copies rather than links, because the test later overwrites the file and moves its
    // modification time, which through a link would alter the shared test photo.
    fs::copy_file(data_photo("astronaut_eyes_closed.png"), face);
    fs::copy_file(fixture("blur_just_above_100.png"), sharp);
    const std::string project_file = (dir.path() / "shoot.json").string();
    project.set_project_path(project_file);
    ASSERT_TRUE(project.save_project());

    analyze_and_wait({face, sharp});
    EXPECT_EQ(project.review_required_photos(), PhotoList{face});
    // A pointer to findings held elsewhere, used for the last time in the block that reopens the
    // project, before the next run replaces this photo's findings.
    const PhotoFindings* closed = findings.current(face);
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(closed->faces.size(), 1u);
    EXPECT_LT(closed->faces[0].mean_eye(), 0.2);
    EXPECT_GT(closed->faces[0].width, 0.1);  // a fraction of the photo's width
    EXPECT_LT(closed->faces[0].right_eye_x, closed->faces[0].left_eye_x);  // the subject's right eye is on the left
    ASSERT_NE(findings.current(sharp), nullptr);
    EXPECT_GE(findings.current(sharp)->sharpness, AnalysisLimits{}.blur);
    const std::string side_file = findings_file_for(project_file);
    // The findings file is written some time after the run has ended, so its appearance is
    // awaited, not assumed.
    ASSERT_TRUE(pump_until([&] { return fs::exists(side_file); }, 10s));
    // The project file keeps its own keys only.
    EXPECT_EQ(read_json_file(project_file).value.size(), ProjectManager::get_default_data().size());

    {  // The next start: the project and its findings come back from disk.
        ProjectManager reopened;
        AnalysisFindings again(reopened);
        ASSERT_TRUE(reopened.load_project(project_file));
        ASSERT_NE(again.current(face), nullptr);
        EXPECT_EQ(*again.current(face), *closed);
        EXPECT_EQ(again.store().size(), 2u);
    }

    // The photo is replaced by one with open eyes: it alone is analysed again and loses its mark.
    dialogs.messages.clear();
    fs::copy_file(data_photo("astronaut.png"), face, fs::copy_options::overwrite_existing);
    // Pushes the modification time two seconds ahead, so that the change is visible even where
    // file times are coarse and the copy could fall into the same tick as before.
    fs::last_write_time(face, fs::last_write_time(face) + 2s);
    // Staleness is noticed by comparing with the file as it is now; no run or event is needed
    // first.
    EXPECT_TRUE(findings.is_stale(face));
    topics->topics.clear();
    analyze_and_wait({face, sharp});
    // The list names two photos, but sharp.png has not changed and its findings still hold, so one
    // is left to analyse.
    EXPECT_EQ(topics->topics.front(), "show:Analyzing Photos|Analyzing 1 photos...");
    EXPECT_TRUE(project.review_required_photos().empty());
    ASSERT_NE(findings.current(face), nullptr);
    ASSERT_EQ(findings.current(face)->faces.size(), 1u);
    EXPECT_GT(findings.current(face)->faces[0].mean_eye(), 0.2);

    AppEvents::tools_reset_analysis();
    EXPECT_EQ(findings.store().size(), 0u);
    // The reset must reach the disk too: otherwise the old findings would come back with the next
    // load. The file is polled because it is written later than the store in memory is emptied.
    ASSERT_TRUE(pump_until([&] { return FindingsStore::from_json(read_json_file(side_file).value).size() == 0; }, 10s));
}

// Findings made by the former measure and models (a findings file of version 1)
// are stale: the photos they were made for are analysed again, though the
// project lists them as analysed, and their new findings say which version made them.
TEST_F(AnalysisControllerTest, FindingsOfTheFormerVersionAreMadeAgain) {
    ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
    start();
    const TempDir dir("former_findings");
    const std::string portrait = (dir.path() / "portrait.jpg").string(),
                      cup = (dir.path() / "cup.png").string();
    fs::copy_file(data_photo("focus/wide_open.jpg"), portrait);
    fs::copy_file(data_photo("coffee.png"), cup);
    const std::string project_file = (dir.path() / "shoot.json").string();
    project.set_project_path(project_file);
    // Both photos are listed as analysed, which alone would have them skipped; only their stale
    // findings can bring them back into a run.
    project.add_to_list("analyzed_photos", portrait);
    project.add_to_list("analyzed_photos", cup);
    project.add_to_list("review_required", portrait);  // the old figure, 16 or so, called it blurry
    ASSERT_TRUE(project.save_project());
    OrderedJson photos = OrderedJson::object();
    for (const std::string& photo : {portrait, cup}) {
        // The real size and modification time go into the handmade entry, so that it matches the
        // file on disk. That leaves the version as the reason for calling it stale.
        const auto stamp = stamp_of(photo);
        ASSERT_TRUE(stamp);
        photos[photo] = {{"size", stamp->size},
                         {"modified_ns", stamp->modified_ns},
                         {"sharpness", 16.0},
                         {"eyes_checked", true},
                         {"faces", OrderedJson::array()}};
    }
    std::string error;
    ASSERT_TRUE(write_json_file(findings_file_for(project_file),
                                OrderedJson{{"version", 1}, {"photos", photos}}, error))
        << error;
    ASSERT_TRUE(project.load_project(project_file));
    // Former findings are loaded and kept in the store, so it counts two, yet current() gives a
    // null pointer for them until a new analysis replaces them.
    ASSERT_EQ(findings.store().size(), 2u);
    EXPECT_TRUE(findings.is_stale(portrait));
    EXPECT_EQ(findings.current(portrait), nullptr);

    analyze_and_wait({portrait, cup});
    // Guards front() below: the helper's own fatal check does not end this test, and without a new
    // run the record would be empty.
    ASSERT_FALSE(topics->topics.empty()) << "the photos were not analysed again";
    EXPECT_EQ(topics->topics.front(), "show:Analyzing Photos|Analyzing 2 photos...");
    for (const std::string& photo : {portrait, cup}) {
        ASSERT_NE(findings.current(photo), nullptr) << photo;
        EXPECT_EQ(findings.current(photo)->version, FINDINGS_VERSION);
        EXPECT_FALSE(findings.is_stale(photo));
    }
    EXPECT_TRUE(findings.current(portrait)->focus_on_faces);
    EXPECT_FALSE(review_reasons(*findings.current(portrait), limits).any())
        << "a wide-open portrait is sharp";
}

TEST_F(AnalysisControllerTest, CountsUnderOtherLimitsMatchARerunWithThem) {
    ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
    start();
    const PhotoList photos = {data_photo("astronaut.png"),
                              data_photo("astronaut_eyes_closed.png"),
                              data_photo("focus/out_of_focus.jpg"),
                              fixture("blur_just_above_100.png"),
                              data_photo("coffee.png"),
                              data_photo("six_faces.png")};
    analyze_and_wait(photos);
    const std::size_t default_marks = project.review_required_photos().size();
    for (const AnalysisLimits other : {AnalysisLimits{150, 0.2}, AnalysisLimits{100, 0.35}, AnalysisLimits{10, 0.05}}) {
        // The prediction must be taken before the reset, which empties the store. It applies the
        // other limits to measurements already held, and the rerun then has to mark the same
        // photos.
        const FindingsStore::Counts counts = findings.store().count(other);
        AppEvents::tools_reset_analysis();
        // Set after the reset and before the request, so the whole rerun stores its marks under
        // these limits. The three pairs vary blur and eye limits separately, then lower both.
        limits = other;
        analyze_and_wait(photos);
        EXPECT_EQ(static_cast<std::size_t>(counts.flagged), project.review_required_photos().size())
            << other.blur << " / " << other.eye;
        EXPECT_EQ(as_set(findings.store().flagged(other)), as_set(project.review_required_photos()));
    }
    limits = {};
    // The store now holds the measurements of a run made under 10 and 0.05. Counting them under
    // the default limits must give the marks of the very first run, which shows that limits affect
    // the marks and not the measurements.
    EXPECT_EQ(static_cast<std::size_t>(findings.store().count(limits).flagged), default_marks);
}
