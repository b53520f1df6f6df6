// The photo analysis on 24-megapixel JPEGs: the whole check (blur, then eyes)
// against its floor measured in the same run: cv::imread plus the blur check's
// own laplacian_variance, so that the floor does the blur part of the work by the
// same means as the check and the ratio shows what the eyes add. Beside it the
// decode alone, the physical floor. All on the analysis controller's workers as
// the analysis runs them; and the face landmarker per face (detector plus mesh)
// on one core.
//
// The landmarker's two configurations side by side, each as the analysis would
// run it after the blur check (cv::imread, laplacian_variance, detect): both
// detectors and up to 20 faces (the default), and the short-range detector alone
// with up to 5 faces (the former setting). And the cost per face on a photo of
// 20 faces.
//
// Photos come from $ORVANTA_BENCH_CORPUS/vision/*.jpg (bench/run_vision.sh
// makes them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <functional>
#include <latch>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "analysis/image_analysis.h"
#include "analysis_workers.h"
#include "controllers/analysis_controller.h"
#include "vision/face_landmarker.h"

using namespace orvanta;

namespace {

const std::vector<std::string>& vision_photos() {
    static const std::vector<std::string> photos = bench::corpus_photos_in("vision");
    return photos;
}

const EyeCheck& eye_check() { return bench::shared_eye_check(); }

// What one worker's first photo costs once per run is BM_LandmarkerFirstPhoto's figure.
void run_on_workers(benchmark::State& state, const std::function<void(const std::string&)>& work) {
    bench::run_on_workers(state, vision_photos(), work,
                          "no photos in $ORVANTA_BENCH_CORPUS/vision (run bench/run_vision.sh)");
}

void BM_VisionFloor_ReadAndLaplacian(benchmark::State& state) {
    eye_check();  // same OpenCV thread setting as the check
    run_on_workers(state, [](const std::string& path) {
        const double variance = laplacian_variance(cv::imread(path, cv::IMREAD_COLOR));
        benchmark::DoNotOptimize(variance);
    });
}

void BM_VisionDecodeOnly(benchmark::State& state) {
    eye_check();
    run_on_workers(state, [](const std::string& path) {
        const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(bgr.data);
    });
}

void BM_VisionWholeCheck(benchmark::State& state) {
    if (!eye_check().MEDIAPIPE_AVAILABLE) {
        state.SkipWithError("the eye check is unavailable (run scripts/setup)");
        return;
    }
    std::atomic<int> marked{0};
    run_on_workers(state, [&](const std::string& path) { marked += needs_review(eye_check(), path); });
    benchmark::DoNotOptimize(marked.load());
}

// One face: the detector on the whole photo, then the mesh on the face.
void BM_LandmarkerPerFace(benchmark::State& state) {
    if (!eye_check().MEDIAPIPE_AVAILABLE || vision_photos().empty()) {
        state.SkipWithError("needs the eye check and the corpus");
        return;
    }
    const cv::Mat bgr = read_photo_for_analysis(vision_photos().front());
    const FaceLandmarker& landmarker = *eye_check().face_landmarker;
    size_t faces = landmarker.detect(bgr).size();  // builds this thread's networks
    if (faces != 1) {
        state.SkipWithError("the first corpus photo must show exactly one face");
        return;
    }
    for (auto _ : state) faces = landmarker.detect(bgr).size();
    benchmark::DoNotOptimize(faces);
}

// The blur check these figures were set against skipped the faces of photos
// whose whole-frame Laplacian variance was below 100.
constexpr double FORMER_BLUR_LIMIT = 100.0;

// 0: both detectors, up to 20 faces (the default); 1: short-range only, up to 5.
const FaceLandmarker& configured_landmarker(int64_t config) {
    static const FaceLandmarker both = FaceLandmarker::from_bundle(EyeCheck::default_model_path());
    static const FaceLandmarker short_range =
        FaceLandmarker::from_bundle(EyeCheck::default_model_path(), FaceLandmarkerOptions{false, 5});
    return config == 0 ? both : short_range;
}

void BM_VisionLandmarker(benchmark::State& state) {
    if (!eye_check().MEDIAPIPE_AVAILABLE) {
        state.SkipWithError("the eye check is unavailable (run scripts/setup)");
        return;
    }
    const FaceLandmarker& landmarker = configured_landmarker(state.range(0));
    std::atomic<int> faces{0};
    run_on_workers(state, [&](const std::string& path) {
        const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
        if (laplacian_variance(bgr) >= FORMER_BLUR_LIMIT) faces += static_cast<int>(landmarker.detect(bgr).size());
    });
    state.counters["faces"] = faces.load() / static_cast<double>(state.iterations());
    state.SetLabel(landmarker.uses_full_range() ? "both detectors, 20 faces" : "short-range, 5 faces");
}

// The first photo a worker thread checks with a configuration: it builds the
// thread's networks and sizes them for the photo, once per worker and run.
void BM_LandmarkerFirstPhoto(benchmark::State& state) {
    if (!eye_check().MEDIAPIPE_AVAILABLE || vision_photos().empty()) {
        state.SkipWithError("needs the eye check and the corpus");
        return;
    }
    const cv::Mat bgr = read_photo_for_analysis(vision_photos().front());
    const FaceLandmarker& landmarker = configured_landmarker(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::thread([&] { benchmark::DoNotOptimize(landmarker.detect(bgr).size()); }).join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A photo of 20 faces: the astronaut's head in 5 columns and 4 rows.
cv::Mat twenty_faces() {
    const cv::Mat astronaut = cv::imread(std::string(ORVANTA_SOURCE_ROOT) + "/tests/data/astronaut.png");
    if (astronaut.empty()) return {};
    cv::Mat head;
    cv::resize(astronaut(cv::Rect(140, 45, 170, 190)), head, cv::Size(), 2.0, 2.0, cv::INTER_LINEAR);
    cv::Mat photo(head.rows * 4, head.cols * 5, CV_8UC3);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) head.copyTo(photo(cv::Rect(c * head.cols, r * head.rows, head.cols, head.rows)));
    return photo;
}

// The landmarker on the 20-face photo, on one core; the time shown is per face.
void BM_LandmarkerPerFaceOfTwenty(benchmark::State& state) {
    if (!eye_check().MEDIAPIPE_AVAILABLE) {
        state.SkipWithError("the eye check is unavailable (run scripts/setup)");
        return;
    }
    const cv::Mat photo = twenty_faces();
    const FaceLandmarker& landmarker = configured_landmarker(0);
    size_t faces = photo.empty() ? 0 : landmarker.detect(photo).size();
    if (faces != 20) {
        state.SkipWithError("the 20-face photo must show 20 faces (tests/data/astronaut.png)");
        return;
    }
    for (auto _ : state) faces = landmarker.detect(photo).size();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
}

}  // namespace

BENCHMARK(BM_VisionFloor_ReadAndLaplacian)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_VisionDecodeOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_VisionWholeCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_VisionLandmarker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_LandmarkerFirstPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_LandmarkerPerFace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LandmarkerPerFaceOfTwenty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
