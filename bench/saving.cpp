// Continuous saving on a project of 100,000 entries while 10,000 decisions are
// made one after another, as fast as the user-interface thread takes them.
// BM_Saving_Decisions measures each turn of the loop (one decision, then
// whatever the event loop has to run: the saver's timer and its reports) and
// reports the longest; its anchor BM_Saving_DecisionsUnsaved is the same loop
// with no saver, so the difference is what saving costs the user-interface
// thread. BM_Saving_WholeSave is one synchronous save of the same project, the
// cost that saving on the user-interface thread would put on a decision.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "model/project_manager.h"
#include "saving/continuous_saver.h"
#include "wx_session.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr int ENTRIES = 100'000;
constexpr int DECISIONS = 10'000;

std::string photo(int index) { return "/home/someone/Pictures/2026/wedding/card_1/IMG_" + std::to_string(index) + ".jpg"; }

std::unique_ptr<ProjectManager> large_project(const std::string& path) {
    auto project = std::make_unique<ProjectManager>();
    project->set_project_path(path);
    PhotoList kept, dropped;
    for (int i = 0; i < ENTRIES; ++i) (i % 2 == 0 ? kept : dropped).push_back(photo(i));
    project->add_selected_photos_2_active_album(kept);
    project->add_rejected_photos(dropped);
    return project;
}

void run_decisions(benchmark::State& state, bool saving) {
    if (!wx_ready()) {
        state.SkipWithError("no display");
        return;
    }
    const std::string path = (fs::temp_directory_path() / "orvanta_bench_saving.json").string();
    for (auto _ : state) {
        auto project = large_project(path);
        project->save_project();
        std::unique_ptr<ContinuousSaver> saver;
        if (saving) {
            saver = std::make_unique<ContinuousSaver>(
                *project, path + ".recovery", [] { return std::int64_t{0}; }, [](const std::string&, const std::string&) {});
        }
        double longest_ms = 0;
        const auto began = std::chrono::steady_clock::now();
        for (int i = 0; i < DECISIONS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const std::string decided = photo(ENTRIES + i);
            if (i % 2 == 0) {
                project->add_active_album_photo(decided);
            } else {
                project->add_rejected_photo(decided);
            }
            pump();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest_ms = std::max(longest_ms, took.count());
        }
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - began;
        if (saver) saver->save_now();
        state.SetIterationTime(total.count());
        state.counters["longest_turn_ms"] = longest_ms;
        state.counters["decisions_per_s"] = DECISIONS / total.count();
    }
    fs::remove(path);
}

void BM_Saving_Decisions(benchmark::State& state) { run_decisions(state, true); }
void BM_Saving_DecisionsUnsaved(benchmark::State& state) { run_decisions(state, false); }

void BM_Saving_WholeSave(benchmark::State& state) {
    const std::string path = (fs::temp_directory_path() / "orvanta_bench_whole_save.json").string();
    auto project = large_project(path);
    for (auto _ : state) project->save_project();
    fs::remove(path);
}

}  // namespace

BENCHMARK(BM_Saving_Decisions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saving_DecisionsUnsaved)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Saving_WholeSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
