// The analysis as the program runs it (its controller, pool and coordinator, the
// shipped face models) over folders holding hostile files among real photos:
// JPEGs of 80 KB whose header declares 30000 x 30000 pixels, and a FIFO named
// b.jpg. The run ends, the hostile files are refused with their reason, and the
// peak memory stays that of the real photos.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../unit/fifo_gate.h"
#include "../unit/jpeg_bytes.h"
#include "../unit/peak_memory.h"
#include "../unit/real_photos.h"
#include "../unit/test_support.h"
#include "analysis/analysis_result.h"
#include "analysis/image_analysis.h"
#include "controllers/analysis_controller.h"
#include "events.h"
#include "fake_dialogs.h"
#include "gui_test_support.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "test_eye_check.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

constexpr long PEAK_LIMIT_MIB = 1536;

// A folder of photos analysed by a controller with the shipped models; the
// run's end is its "task.event".
class HostileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_eye_check().MEDIAPIPE_AVAILABLE)
            << "the face models are missing (" << test_eye_check().error << "): run scripts/setup";
        EventBus::instance().clear();
        _subs += AppEventSubscriptions::task_event([this](const EventDataPayload&) { ++_runs_ended; });
        controller = std::make_unique<AnalysisController>(project, dialogs, test_eye_check(), findings,
                                                          [] { return AnalysisLimits{}; });
    }
    void TearDown() override {
        controller.reset();
        EventBus::instance().clear();
    }

    // Requests the photos and waits for the run to end; false when it does not.
    bool analyse(const std::vector<std::string>& photos, std::chrono::seconds timeout) {
        const int before = _runs_ended;
        AppEvents::tools_analyze({PhotoList(photos.begin(), photos.end())});
        return pump_until([&] { return _runs_ended > before; }, timeout);
    }
    // The real photos and four of a camera's 24 megapixels, which the four workers
    // check at once; made once per test.
    void make_photos() {
        photos = link_real_photos(folder);
        astronaut = cv::imread(std::string(ORVANTA_TEST_DATA) + "/astronaut.png");
        ASSERT_FALSE(astronaut.empty());
        cv::Mat large;
        cv::resize(astronaut, large, cv::Size(6000, 4000), 0, 0, cv::INTER_LINEAR);
        for (int i = 1; i <= 4; ++i) {
            photos.push_back(folder.file("large" + std::to_string(i) + ".jpg"));
            ASSERT_TRUE(cv::imwrite(photos.back(), large, {cv::IMWRITE_JPEG_QUALITY, 90}));
        }
    }
    // Four JPEGs of 80 KB (the astronaut) whose header says side x side, put among
    // the photos rather than after them, so that the workers meet them while busy.
    std::vector<std::string> add_giants(int side) {
        if (photos.empty()) make_photos();
        std::vector<unsigned char> jpeg;
        cv::imencode(".jpg", astronaut, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
        const std::string bomb = jpeg_bytes::declaring(std::string(jpeg.begin(), jpeg.end()), side, side);
        EXPECT_LT(bomb.size(), 120u * 1024);
        std::vector<std::string> bombs;
        for (int i = 1; i <= 4; ++i) {
            bombs.push_back(folder.file("giant" + std::to_string(side) + "_" + std::to_string(i) + ".jpg"));
            write_bytes(bombs.back(), bomb);
            photos.insert(photos.begin() + static_cast<std::ptrdiff_t>(i * photos.size() / 5), bombs.back());
        }
        return bombs;
    }
    bool analysed(const std::string& photo) const {
        const PhotoList& list = project.analyzed_photos();
        return std::find(list.begin(), list.end(), photo) != list.end();
    }

    TempDir folder{"hostile_folder"};
    std::vector<std::string> photos;
    cv::Mat astronaut;
    FifoGate gate;  // outlives the controller: frees a worker that waits on a FIFO
    LogCapture log;
    ProjectManager project;
    AnalysisFindings findings{project};
    FakeDialogs dialogs;
    std::unique_ptr<AnalysisController> controller;

private:
    int _runs_ended = 0;
    EventSubscriptions _subs;
};

}  // namespace

TEST_F(HostileFolder, FourDeclaredGiantsAmongRealPhotosKeepThePeakUnderOnePointFiveGigabytes) {
    // 30000 x 30000 is over the ceiling: refused from the header. 13000 x 13000 is
    // under it and decoded (its made-up pixels grey), but held alone within the
    // analysis' pixel budget rather than four at once.
    for (const int side : {30000, 13000}) {
        SCOPED_TRACE(side);
        const std::vector<std::string> bombs = add_giants(side);
        ASSERT_FALSE(bombs.empty());
        ASSERT_TRUE(reset_peak_memory());
        ASSERT_TRUE(analyse(photos, 300s)) << "the analysis did not end";
        const long peak = peak_memory_mib();
        std::cout << "peak resident memory of the analysis of " << photos.size()
                  << " photos, 4 of them declaring " << side << " x " << side << ": " << peak << " MiB\n";
        RecordProperty("peak_mib_" + std::to_string(side), static_cast<int>(peak));
        EXPECT_GT(peak, 0);
        if (PEAK_MEMORY_MEANINGFUL) EXPECT_LT(peak, PEAK_LIMIT_MIB);
        for (const std::string& path : bombs) {
            const std::string refusal = "Cannot read photo " + path +
                                        ": it declares 30000 x 30000 pixels, more "
                                        "than the 250-megapixel limit";
            EXPECT_EQ(log.contains(refusal), side == 30000) << path;
            EXPECT_EQ(log.contains("Cannot read photo " + path), side == 30000) << path;
        }
        for (const std::string& path : photos) EXPECT_TRUE(analysed(path)) << path;
        AppEvents::tools_reset_analysis();
        dialogs.messages.clear();
    }
}

TEST_F(HostileFolder, AFifoNamedBJpgFailsAtOnceWithItsReasonAndTheRunEnds) {
    const std::string a = folder.file("a.jpg"), b = gate.add(folder.file("b.jpg")), c = folder.file("c.png");
    fs::create_symlink(std::string(ORVANTA_TEST_DATA) + "/astronaut_exif_rotated.jpg", a);
    fs::create_symlink(std::string(ORVANTA_TEST_DATA) + "/coffee.png", c);

    // Were b.jpg opened for reading, its worker would wait for a writer for good.
    const bool ended = analyse({a, b, c}, 120s);
    if (!ended) gate.release();
    ASSERT_TRUE(ended) << "the analysis waits on the FIFO";

    EXPECT_TRUE(log.contains("Cannot read photo " + b + ": it is a FIFO, not a regular file")) << log.text();
    EXPECT_TRUE(log.contains("Could not read image for blur check: " + b));
    for (const std::string& path : {a, b, c}) EXPECT_TRUE(analysed(path)) << path;
    EXPECT_EQ(project.review_required_photos(), PhotoList{});
}
