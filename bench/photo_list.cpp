// Next-photo latency of the photo list controller, from the request to
// "photo.loaded", on 24-megapixel JPEGs: a step to a neighbour that was decoded in
// the background, against a load of a photo that was not (the decode it saves).
// Needs an X display (bitmaps are made on the user-interface thread): run it
// through bench/run_photo_list.sh.

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "controllers/photo_manager.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"
#include "ui/dialog_service.h"
#include "wx_session.h"

namespace fs = std::filesystem;
using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

// The JPEGs of the folder that run_photo_list.sh names.
PhotoList bench_photos() {
    PhotoList photos;
    const char* folder = std::getenv("ORVANTA_BENCH_PHOTOS");
    std::error_code ec;
    if (folder == nullptr) return photos;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

// A wxWidgets application with an active event loop, started once for the program.
bool start_wx() {
    static const bool started = [] {
        static int argc = 1;
        static char name[] = "orvanta_bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return false;
        static wxGUIEventLoop loop;
        wxEventLoopBase::SetActive(&loop);
        return true;
    }();
    return started;
}

// The controller on the corpus, with the time of the latest "photo.loaded".
struct Setup {
    ProjectManager project;
    UIState ui_state;
    WxDialogService dialogs;
    PhotoManager manager{project, ui_state, dialogs};
    EventSubscriptions subs;
    int loaded = 0;
    Clock::time_point loaded_at;

    explicit Setup(const PhotoList& photos) {
        subs += AppEventSubscriptions::photo_loaded([this](const NoPayload&) {
            loaded_at = Clock::now();
            ++loaded;
        });
        manager.on_photos_found(photos);
        pump_until([&] { return loaded > 0; });
    }
    // Waits until the current photo's neighbours are decoded.
    bool settle() {
        const int index = manager.current_index();
        const std::size_t expected = 1u + (index > 0) + (index + 1 < manager.n_viewable_photos());
        return pump_until([&] { return manager.decoded_photo_count() == expected; });
    }
    // Puts the current photo at `index` and waits until it and its neighbours are decoded.
    bool go_to(int index) {
        const int before = loaded;
        manager.open_photo(index);
        return pump_until([&] { return loaded > before; }) && settle();
    }
    // Times one request until its "photo.loaded".
    bool time_request(benchmark::State& state, const std::function<void()>& request) {
        const int before = loaded;
        const auto start = Clock::now();
        request();
        if (!pump_until([&] { return loaded > before; })) return false;
        state.SetIterationTime(std::chrono::duration<double>(loaded_at - start).count());
        return true;
    }
};

bool ready(benchmark::State& state, const PhotoList& photos) {
    if (photos.size() < 4) {
        state.SkipWithError("fewer than 4 photos in $ORVANTA_BENCH_PHOTOS (run bench/run_photo_list.sh)");
        return false;
    }
    if (!start_wx()) {
        state.SkipWithError("no X display (run through scripts/with_x)");
        return false;
    }
    return true;
}

// "photo.next" when the next photo was decoded in the background meanwhile.
void BM_NextPhoto_Prefetched(benchmark::State& state) {
    const PhotoList photos = bench_photos();
    if (!ready(state, photos)) return;
    Setup setup(photos);
    const int last = static_cast<int>(photos.size()) - 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (setup.manager.current_index() >= last && !setup.go_to(0)) state.SkipWithError("no photo shown");
        if (!setup.settle()) state.SkipWithError("neighbours were not decoded");
        state.ResumeTiming();
        if (!setup.time_request(state, [] { AppEvents::photo_next(); }))
            state.SkipWithError("no photo.loaded");
    }
}

// The anchor: a load of a photo that nothing decoded before, as every step
// would cost without the kept neighbours.
void BM_NextPhoto_Cold(benchmark::State& state) {
    const PhotoList photos = bench_photos();
    if (!ready(state, photos)) return;
    Setup setup(photos);
    const int count = static_cast<int>(photos.size());
    for (auto _ : state) {
        state.PauseTiming();
        if (!setup.settle()) state.SkipWithError("neighbours were not decoded");
        // Two photos on: neither the current photo nor a neighbour.
        const int target = (setup.manager.current_index() + 2) % count;
        state.ResumeTiming();
        if (!setup.time_request(state, [&] { setup.manager.open_photo(target); })) {
            state.SkipWithError("no photo.loaded");
        }
    }
}

}  // namespace

BENCHMARK(BM_NextPhoto_Prefetched)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_NextPhoto_Cold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
