// The end of an analysis run on 100,000 analysed photos, on the user-interface
// thread. BM_RunEnd_OneChange stores the run's results as the analysis does
// now: the findings, then the marks and the analysed photos as one change of
// the project, each change queued for the saving as the continuous saving
// queues it; it also reports what the saving thread pays to repeat the queued
// changes on its copy. Its anchor,
// BM_RunEnd_OldWay, does the same work as the analysis did before: one list
// change per photo, each looking the photo up along the list, and the saving
// thread repeating every one of them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "controllers/analysis_store.h"
#include "model/document_changes.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "wx_session.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr int END_PHOTOS = 100'000;
using EndClock = std::chrono::steady_clock;

std::string end_photo(int index) {
    return "/home/someone/Pictures/2026/wedding/card_" + std::to_string(index % 4) + "/IMG_" +
           std::to_string(index) + ".JPG";
}

// One photo in five blurry, one in seven with a face whose eyes are closed.
AnalysisResults end_run_results() {
    AnalysisResults results;
    results.reserve(END_PHOTOS);
    for (int i = 0; i < END_PHOTOS; ++i) {
        PhotoFindings findings;
        findings.stamp = {std::uintmax_t(4'000'000 + i), 1'700'000'000'000'000'000 + i};
        findings.sharpness = i % 5 == 0 ? 40.0 : 180.0;
        findings.eyes_checked = true;
        if (i % 3 == 0) {
            FaceFinding face{0.4, 0.3, 0.2, 0.25, 0.3, 0.3, 0.45, 0.4, 0.55, 0.4};
            if (i % 7 == 0) face.left_eye = face.right_eye = 0.1;
            findings.faces.push_back(face);
        }
        results.emplace_back(end_photo(i), findings);
    }
    return results;
}

double end_ms_since(EndClock::time_point start) {
    return std::chrono::duration<double, std::milli>(EndClock::now() - start).count();
}

// The analysis's store before it was one change: a list change per photo.
void store_one_by_one(ProjectManager& project, AnalysisFindings& findings, const AnalysisResults& results) {
    std::vector<std::pair<std::string, PhotoFindings>> found;
    for (const auto& [path, photo_findings] : results) {
        if (photo_findings) found.emplace_back(path, *photo_findings);
    }
    findings.put(found);  // copied, as the old put copied each photo's findings
    for (const auto& [path, photo_findings] : found) {
        if (review_reasons(photo_findings, AnalysisLimits{}).any()) {
            project.add_to_list("review_required", path);
        } else {
            project.remove_from_list("review_required", path);
        }
    }
    for (const auto& result : results) project.add_to_list("analyzed_photos", result.first);
}

void run_end(benchmark::State& state, bool one_change) {
    if (!wx_ready()) {
        state.SkipWithError("no display");
        return;
    }
    const AnalysisResults results = end_run_results();
    const fs::path dir = fs::temp_directory_path() / "orvanta_bench_run_end";
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ProjectManager project;
        project.set_project_path((dir / "shoot.json").string());
        project.save_project();
        AnalysisFindings findings(project);
        // The saving's copy, kept by hand so that its repeat of the changes can be timed.
        std::vector<DocumentChange> queued;
        ProjectData copy = project.data();
        project.set_change_listener([&queued](const DocumentChange& change) { queued.push_back(change); });

        AnalysisResults taken = results;  // what the coordinator hands over
        const auto start = EndClock::now();
        if (one_change) {
            store_analysis_results(project, findings, AnalysisLimits{}, std::move(taken));
        } else {
            store_one_by_one(project, findings, results);
        }
        AppEvents::photo_status_changed();
        const double ui_ms = end_ms_since(start);
        state.SetIterationTime(ui_ms / 1000);

        const auto repeat = EndClock::now();
        for (const DocumentChange& change : queued) change(copy);
        state.counters["ui_ms"] = ui_ms;
        state.counters["saving_thread_ms"] = end_ms_since(repeat);
        state.counters["changes"] = double(queued.size());
        if (copy.analyzed_photos != project.analyzed_photos() ||
            project.analyzed_photos().size() != END_PHOTOS) {
            state.SkipWithError("the lists are not what the run found");
        }
        project.set_change_listener(nullptr);
    }
    fs::remove_all(dir);
}

void BM_RunEnd_OneChange(benchmark::State& state) { run_end(state, true); }
void BM_RunEnd_OldWay(benchmark::State& state) { run_end(state, false); }

}  // namespace

BENCHMARK(BM_RunEnd_OneChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_RunEnd_OldWay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
