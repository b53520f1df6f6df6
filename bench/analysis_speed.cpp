// The analysis' speed on 24-megapixel JPEGs of groups of faces, each figure
// beside its anchor measured in the same run, on the analysis controller's
// workers:
// - today's pipeline as it was before photos were decoded only as far as each
//   step needs: the whole photo decoded at full resolution (cv::imdecode of the
//   checked bytes), the whole frame's Laplacian variance, and the landmarker of
//   then on the full-resolution photo: the plain 468-point mesh, run twice on
//   each face;
// - the check as the analysis runs it now (analyse_photo);
// - the DCT-scaled decode that check needs (the bytes read and decoded at the
//   frame's scale), the floor under it, and that decode with the faces found
//   on it (what the check adds beyond is judging focus).
//
// Photos come from $ORVANTA_BENCH_CORPUS/groups/*.jpg (bench/run_analysis.sh
// makes them).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "analysis/analysis_photo.h"
#include "analysis/image_analysis.h"
#include "analysis_workers.h"
#include "imaging/image_loader.h"

using namespace orvanta;

namespace {

const std::vector<std::string>& group_photos() {
    static const std::vector<std::string> photos = bench::corpus_photos_in("groups");
    return photos;
}

void on_workers(benchmark::State& state, const std::function<void(const std::string&)>& work) {
    if (!bench::shared_eye_check().MEDIAPIPE_AVAILABLE) {
        state.SkipWithError("the eye check is unavailable (run scripts/setup)");
        return;
    }
    bench::run_on_workers(state, group_photos(), work,
                          "no photos in $ORVANTA_BENCH_CORPUS/groups (run bench/run_analysis.sh)");
}

// The landmarker as the analysis ran it before the attention mesh.
const FaceLandmarker& former_landmarker() {
    static const FaceLandmarker landmarker = [] {
        FaceLandmarkerOptions options;
        options.plain_mesh = true;
        options.second_pass = true;
        return FaceLandmarker::from_bundle(EyeCheck::default_model_path(), options);
    }();
    return landmarker;
}

void BM_AnalysisToday(benchmark::State& state) {
    std::atomic<int> faces{0};
    on_workers(state, [&](const std::string& path) {
        const std::optional<std::string> bytes = read_checked_photo(path);
        if (!bytes) return;
        const cv::Mat bgr = cv::imdecode(
            cv::Mat(1, static_cast<int>(bytes->size()), CV_8UC1, const_cast<char*>(bytes->data())),
            cv::IMREAD_COLOR);
        benchmark::DoNotOptimize(laplacian_variance(bgr));
        faces += static_cast<int>(face_findings(former_landmarker(), bgr).size());
    });
    state.counters["faces"] = faces.load() / std::max<double>(1, static_cast<double>(state.iterations()));
}

void BM_AnalysisNow(benchmark::State& state) {
    std::atomic<int> faces{0};
    on_workers(state, [&](const std::string& path) {
        if (const auto findings = analyse_photo(bench::shared_eye_check(), path))
            faces += static_cast<int>(findings->faces.size());
    });
    state.counters["faces"] = faces.load() / std::max<double>(1, static_cast<double>(state.iterations()));
}

// The check's first two steps alone: the DCT-scaled decode and the faces on
// it, without judging focus; what the check adds to it is the focus judgement.
void BM_AnalysisFrameAndFaces(benchmark::State& state) {
    PixelBudget budget(1'000'000'000);
    std::atomic<int> faces{0};
    on_workers(state, [&](const std::string& path) {
        if (const std::optional<AnalysisPhoto> photo = AnalysisPhoto::read(path, budget)) {
            faces += static_cast<int>(
                face_findings(*bench::shared_eye_check().face_landmarker, photo->frame()).size());
        }
    });
    benchmark::DoNotOptimize(faces.load());
}

void BM_AnalysisScaledDecode(benchmark::State& state) {
    PixelBudget budget(1'000'000'000);
    on_workers(state, [&](const std::string& path) {
        const std::optional<AnalysisPhoto> photo = AnalysisPhoto::read(path, budget);
        benchmark::DoNotOptimize(photo ? photo->frame().data : nullptr);
    });
}

}  // namespace

BENCHMARK(BM_AnalysisToday)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalysisNow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalysisFrameAndFaces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalysisScaledDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
