#pragma once
// The analysis' workers as a benchmark runs them: every photo of a corpus once,
// shared out to AnalysisController::WORKERS threads as they become free. As in
// a run of the analysis over a whole folder, each worker has built its
// networks before the clock starts: it checks one photo first, untimed. The
// photos are sorted paths of `folder` ending in ".jpg".

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "analysis/image_analysis.h"
#include "controllers/analysis_controller.h"

namespace orvanta::bench {

inline std::vector<std::string> corpus_jpegs(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".jpg") found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The photos of the benchmarks' corpus folder `name` ($ORVANTA_BENCH_CORPUS/name).
inline std::vector<std::string> corpus_photos_in(const char* name) {
    const char* root = std::getenv("ORVANTA_BENCH_CORPUS");
    return root == nullptr ? std::vector<std::string>{} : corpus_jpegs(std::filesystem::path(root) / name);
}

// One eye check for every benchmark of the program: its models are read once.
inline const EyeCheck& shared_eye_check() {
    static const EyeCheck check;
    return check;
}

// `missing` is the error shown when there are no photos.
inline void run_on_workers(benchmark::State& state, const std::vector<std::string>& photos,
                           const std::function<void(const std::string&)>& work, const char* missing) {
    if (photos.empty()) {
        state.SkipWithError(missing);
        return;
    }
    for (auto _ : state) {
        std::atomic<size_t> next{0};
        std::latch warm(static_cast<std::ptrdiff_t>(AnalysisController::WORKERS) + 1), go(1);
        std::vector<std::thread> workers;
        for (std::size_t w = 0; w < AnalysisController::WORKERS; ++w) {
            workers.emplace_back([&] {
                work(photos.front());
                warm.arrive_and_wait();
                go.wait();
                for (size_t i = next++; i < photos.size(); i = next++) work(photos[i]);
            });
        }
        warm.arrive_and_wait();
        const auto start = std::chrono::steady_clock::now();
        go.count_down();
        for (auto& t : workers) t.join();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
    state.counters["workers"] = static_cast<double>(AnalysisController::WORKERS);
}

}  // namespace orvanta::bench
