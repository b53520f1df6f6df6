// The photo analysis on 24-megapixel JPEGs: the whole check (blur, then eyes)
// against its floor measured in the same run: cv::imread plus the blur check's
// own laplacian_variance, so that the floor does the blur part of the work by the
// same means as the check and the ratio shows what the eyes add. Beside it the
// decode alone, the physical floor. All on the analysis controller's workers as
// the analysis runs them; and the face landmarker per face (detector plus mesh)
// on one core.
//
// Photos come from $ORVANTA_BENCH_CORPUS/vision/*.jpg (bench/run_vision.sh
// makes them).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "analysis/image_analysis.h"
#include "controllers/analysis_controller.h"

using namespace orvanta;

namespace {

const std::vector<std::string>& corpus() {
    static const std::vector<std::string> photos = [] {
        std::vector<std::string> found;
        const char* root = std::getenv("ORVANTA_BENCH_CORPUS");
        std::error_code ec;
        if (root != nullptr) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::filesystem::path(root) / "vision", ec)) {
                if (entry.path().extension() == ".jpg") found.push_back(entry.path().string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return photos;
}

const EyeCheck& eye_check() {
    static const EyeCheck check;
    return check;
}

// Every corpus photo once, shared out to the workers as they become free.
void run_on_workers(benchmark::State& state, const std::function<void(const std::string&)>& work) {
    const auto& photos = corpus();
    if (photos.empty()) {
        state.SkipWithError("no photos in $ORVANTA_BENCH_CORPUS/vision (run bench/run_vision.sh)");
        return;
    }
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (std::size_t w = 0; w < AnalysisController::WORKERS; ++w) {
            workers.emplace_back([&] {
                for (size_t i = next++; i < photos.size(); i = next++) work(photos[i]);
            });
        }
        for (auto& t : workers) t.join();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
    state.counters["workers"] = static_cast<double>(AnalysisController::WORKERS);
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
    if (!eye_check().MEDIAPIPE_AVAILABLE || corpus().empty()) {
        state.SkipWithError("needs the eye check and the corpus");
        return;
    }
    const cv::Mat bgr = read_photo_for_analysis(corpus().front());
    const FaceLandmarker& landmarker = *eye_check().face_landmarker;
    size_t faces = landmarker.detect(bgr).size();  // builds this thread's networks
    if (faces != 1) {
        state.SkipWithError("the first corpus photo must show exactly one face");
        return;
    }
    for (auto _ : state) faces = landmarker.detect(bgr).size();
    benchmark::DoNotOptimize(faces);
}

}  // namespace

BENCHMARK(BM_VisionFloor_ReadAndLaplacian)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VisionDecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VisionWholeCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_LandmarkerPerFace)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
