// The analysis in the real main window under X: Tools, Analyze Photos on a
// folder of real photos runs in the background while culling keys are typed,
// shows its progress and its end in the window's strip, and is cancelled by the
// strip's button or by closing the window.

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <set>
#include <string>
#include <vector>

#include "../unit/test_support.h"
#include "app/main_window.h"
#include "app/progress_feedback.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "live_window_fixture.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "scanned_window.h"
#include "temp_home.h"
#include "ui/menu_ids.h"
#include "utils/json_text.h"
#include "widgets/analysis_strip.h"
#include "widgets/colour_button.h"
#include "widgets/photo_panel.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr auto WHOLE_RUN = 180s;
// Faces open and closed, groups, and photos without a face.
const char* const SOURCES[] = {"astronaut.png",    "astronaut_eyes_closed.png",
                               "group_1_open.jpg", "group_1_one_closed.jpg",
                               "coffee.png",       "chelsea.png",
                               "group_2_open.jpg", "six_faces.png",
                               "rocket.jpg",       "group_3_one_closed.jpg"};
constexpr int PHOTO_COUNT = 80;
constexpr int LONG_SIDE = 4000;

// Every other photo is a real photo as it is; the ones between are real photos
// repeated side by side up to a camera's size, sharp as their source, so that
// a run lasts long enough for keys to be typed during it. Made once per test
// process; each test's folder links to them.
const std::vector<fs::path>& test_photos() {
    static const TempDir dir("background_analysis");
    static const std::vector<fs::path> photos = [] {
        std::vector<fs::path> made;
        for (int i = 0; i < PHOTO_COUNT; ++i) {
            const std::string source =
                std::string(ORVANTA_TEST_DATA) + "/" + SOURCES[(i / 2) % std::size(SOURCES)];
            const cv::Mat image = cv::imread(source);
            if (image.empty()) return std::vector<fs::path>{};
            cv::Mat written = image;
            if (i % 2 == 1) {
                const int times =
                    (LONG_SIDE + std::max(image.cols, image.rows) - 1) / std::max(image.cols, image.rows);
                cv::repeat(image, times, times, written);
            }
            char name[32];
            std::snprintf(name, sizeof name, "p%02d.jpg", i);
            made.push_back(dir.path() / name);
            cv::imwrite(made.back().string(), written, {cv::IMWRITE_JPEG_QUALITY, 92});
        }
        return made;
    }();
    return photos;
}

class BackgroundAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(test_photos().size(), std::size_t(PHOTO_COUNT))
            << "tests/data is missing: run scripts/setup";
        ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE) << test_eye_check().error;
        EventBus::instance().clear();
        const fs::path folder = home.path() / "photos";
        fs::create_directories(folder);
        for (const fs::path& photo : test_photos()) fs::create_hard_link(photo, folder / photo.filename());
        window = open_window_on_folder(dialogs, folder, PHOTO_COUNT);
        ASSERT_TRUE(pump_until([&] { return window->IsActive(); }));
        window->photo_panel->SetFocus();
        pump_for(100ms);
        strip = window->analysis_strip;
    }
    void TearDown() override {
        if (window) window->Destroy();
        pump_for(200ms);
        EventBus::instance().clear();
    }
    void menu_command(wxWindowID id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window->ProcessWindowEvent(event);
    }
    // Tools, Analyze Photos; returns once the strip shows the run.
    void analyze() {
        menu_command(MenuIDs::analyze_photos);
        ASSERT_TRUE(pump_until([&] { return strip->IsShownOnScreen() && strip->running(); }));
    }
    bool run_ended() const { return strip->IsShown() && !strip->running(); }
    void wait_for_end() {
        ASSERT_TRUE(pump_until([&] { return run_ended(); }, WHOLE_RUN));
    }
    // No dialog holds the program while the run goes on.
    void expect_no_dialog() {
        EXPECT_EQ(window->progress_feedback().general_progress_dialog(), nullptr);
        EXPECT_FALSE(window->progress_feedback().task_running());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().message;
        for (wxWindow* top : wxTopLevelWindows) {
            if (top != window) EXPECT_FALSE(top->IsShown()) << top->GetLabel();
        }
    }
    void click(wxWindow* control) {
        sim.MouseMove(control->GetScreenRect().GetPosition() + control->GetScreenRect().GetSize() / 2);
        pump_for(100ms);
        sim.MouseClick();
        pump_for(200ms);
    }
    void type(char key) {
        sim.Char(key);
        pump_for(100ms);
    }
    void use_language(const char* lang) {
        window->translations().set_language(lang);
        AppEvents::language_changed({lang});
        pump_for(100ms);
    }
    // The text of `key` in the window's language.
    template <typename... Values>
    std::string text(const std::string& key, const Values&... values) {
        return window->translations().get_text(key, values...);
    }
    ProjectManager& project() { return window->project(); }
    PhotoManager& photos() { return window->photo_list(); }

    LogCapture log;
    TempHome home;
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
    AnalysisStrip* strip = nullptr;
    wxUIActionSimulator sim;
};

}  // namespace

// Keys typed while the photos are analysed each decide the photo they were typed
// on, and nothing else; the progress counts up in the strip, the results arrive
// as the photos finish, and the end is told in the strip, not in a box.
TEST_F(BackgroundAnalysisTest, EveryKeyTypedDuringTheRunLandsAndTheStripTellsTheProgressAndTheEnd) {
    use_theme(window, "dark");
    const PhotoList shown = photos().viewable_photos();
    EXPECT_FALSE(strip->IsShown()) << "no strip before a run";
    analyze();
    EXPECT_EQ(strip->text(), text("analysis_starting", PHOTO_COUNT));
    expect_no_dialog();

    const std::string keys = "SDSSDSDDSSDSDSSD";
    std::size_t typed_while_running = 0;
    for (const char key : keys) {
        type(key);
        if (strip->running()) ++typed_while_running;
    }
    ASSERT_EQ(typed_while_running, keys.size())
        << "the run ended before the keys were typed: the photos are too small for this machine";
    expect_no_dialog();
    // Part way: the count and the bar in the window, and the results stored so far.
    ASSERT_TRUE(pump_until([&] { return !project().analyzed_photos().empty() || run_ended(); }, WHOLE_RUN));
    if (strip->running()) {
        EXPECT_EQ(strip->text().rfind("Analyzed ", 0), 0u) << strip->text();
        EXPECT_TRUE(strip->text().ends_with("/" + std::to_string(PHOTO_COUNT))) << strip->text();
        EXPECT_GT(strip->gauge_value(), 0);
        save_screenshot(window, "background_analysis_running_dark_en");
    }

    wait_for_end();
    expect_no_dialog();
    PhotoList selected, rejected;
    for (std::size_t i = 0; i < keys.size(); ++i) (keys[i] == 'S' ? selected : rejected).push_back(shown[i]);
    EXPECT_EQ(project().get_album_photos("Default"), selected);
    EXPECT_EQ(project().rejected_photos(), rejected);
    EXPECT_EQ(photos().get_current_photo(), shown[keys.size()]);

    // Every photo analysed once; the marks are what the findings earn.
    EXPECT_EQ(project().analyzed_photos().size(), std::size_t(PHOTO_COUNT));
    EXPECT_EQ(std::set<std::string>(project().analyzed_photos().begin(), project().analyzed_photos().end()),
              std::set<std::string>(shown.begin(), shown.end()));
    const std::size_t marked = project().review_required_photos().size();
    EXPECT_GT(marked, 0u) << "closed eyes among the photos";
    EXPECT_LT(marked, std::size_t(PHOTO_COUNT) / 2) << "most photos are sharp with open eyes or no face";
    EXPECT_EQ(strip->text(), "Analysis complete. Found " + std::to_string(marked) +
                                 " photos with potential issues. These photos have been marked for review.");
    EXPECT_TRUE(log.contains("Analysis complete. Found " + std::to_string(marked) + " photos"));
    save_screenshot(window, "background_analysis_end_dark_en");

    // Kannada says the same in its own words, and the strip is dismissed by its button.
    use_language("ka");
    EXPECT_EQ(strip->text(), get_text("ka", "analysis_found", {std::to_string(marked)}));
    save_screenshot(window, "background_analysis_end_dark_ka");
    click(strip->button());
    EXPECT_FALSE(strip->IsShown());
    type('D');  // the keys stay with the photos after the click
    EXPECT_EQ(project().rejected_photos().back(), shown[keys.size()]);
}

// The strip's Cancel ends the run early: the photos finished so far are stored,
// the strip says how many, and the next run takes up the rest.
TEST_F(BackgroundAnalysisTest, TheStripsCancelEndsTheRunAndKeepsWhatItFinished) {
    use_theme(window, "light");
    use_language("ka");
    analyze();
    EXPECT_EQ(strip->text(), get_text("ka", "analysis_starting", {std::to_string(PHOTO_COUNT)}));
    EXPECT_EQ(strip->button()->GetLabel().utf8_string(), get_text("ka", "button_cancel"));
    ASSERT_TRUE(pump_until([&] { return strip->gauge_value() > 0 || run_ended(); }, WHOLE_RUN));
    ASSERT_TRUE(strip->running()) << "the run ended before it could be cancelled";
    save_screenshot(window, "background_analysis_running_light_ka");
    click(strip->button());
    wait_for_end();
    const std::size_t kept = project().analyzed_photos().size();
    EXPECT_LT(kept, std::size_t(PHOTO_COUNT));
    EXPECT_EQ(strip->text(), get_text("ka", "analysis_cancelled", {std::to_string(kept)}));
    EXPECT_TRUE(log.contains("Analysis cancelled. " + std::to_string(kept) + " photos were processed."));
    save_screenshot(window, "background_analysis_cancelled_light_ka");
    use_language("en");
    EXPECT_EQ(strip->text(), "Analysis cancelled. " + std::to_string(kept) + " photos were processed.");
    save_screenshot(window, "background_analysis_cancelled_light_en");
    expect_no_dialog();

    // A new run replaces the closing words and takes only the photos left.
    analyze();
    EXPECT_EQ(strip->text(), "Analyzing " + std::to_string(PHOTO_COUNT - kept) + " photos...");
    save_screenshot(window, "background_analysis_running_light_en");
    if (strip->running()) click(strip->button());
    ASSERT_TRUE(pump_until([&] { return !strip->running(); }, WHOLE_RUN));
}

// Undo, the grid and the loupe work while the analysis runs, and closing the
// window stops the run and saves what it stored.
TEST_F(BackgroundAnalysisTest, UndoGridAndLoupeWorkDuringARunAndClosingSavesWhatItStored) {
    analyze();
    const PhotoList shown = photos().viewable_photos();
    type('S');
    type('S');
    sim.Char('Z', wxMOD_CONTROL);
    pump_for(200ms);
    EXPECT_EQ(project().get_album_photos("Default"), PhotoList{shown[0]}) << "the second decision undone";
    EXPECT_EQ(photos().get_current_photo(), shown[1]);
    type('G');
    EXPECT_TRUE(pump_until([&] { return window->view_state().is_grid_view(); }));
    save_screenshot(window, "background_analysis_grid_dark_en");
    type('G');
    EXPECT_TRUE(pump_until([&] { return !window->view_state().is_grid_view(); }));
    type('Z');
    EXPECT_TRUE(pump_until([&] { return window->photo_panel->loupe().is_open(); }));
    type('Z');
    EXPECT_TRUE(pump_until([&] { return !window->photo_panel->loupe().is_open(); }));
    ASSERT_TRUE(pump_until([&] { return !project().analyzed_photos().empty() || run_ended(); }, WHOLE_RUN));
    ASSERT_TRUE(strip->running()) << "the run ended before the window could be closed during it";
    expect_no_dialog();

    // Unbound, the close asks where to save; bound, it saves to its file.
    fs::path saved = project().project_path();
    if (saved.empty()) {
        saved = home.path() / "shoot.json";
        dialogs.file_answers.push_back(saved.string());
    }
    window->Close();
    window = nullptr;
    pump_for(500ms);
    EXPECT_TRUE(log.contains("Cancellation requested for analysis task."));
    const JsonReadResult read = read_json_file(saved.string());
    ASSERT_EQ(read.status, JsonReadStatus::ok) << saved;
    const PhotoList analysed = read.value["analyzed_photos"].get<PhotoList>();
    EXPECT_FALSE(analysed.empty());
    EXPECT_LT(analysed.size(), std::size_t(PHOTO_COUNT));
    EXPECT_EQ(read.value["albums"]["Default"].get<PhotoList>(), PhotoList{shown[0]});
    // Each photo the file lists as analysed has its findings beside it.
    const FindingsStore findings =
        FindingsStore::from_json(read_json_file(findings_file_for(saved.string())).value);
    for (const std::string& photo : analysed) EXPECT_NE(findings.find(photo), nullptr) << photo;
}
