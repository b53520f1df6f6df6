// The user-interface thread while 1,000 real photos are analysed in the real
// main window and culling keys are typed, ten a second, through the window's
// key hook. A timer ticking every 4 ms records how late each tick comes: the
// longest lateness is the longest stall of the event loop. Each key is queued
// and timed until its decision has been made. The run's workers are pinned to
// two cores, the user-interface thread to the others. The anchor,
// BM_Background_UiStallKeysOnly, types the same keys with no run going.

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "analysis/image_analysis.h"
#include "app/main_window.h"
#include "model/project_manager.h"
#include "controllers/photo_manager.h"
#include "events.h"
#include "ui/dialog_service.h"
#include "ui/menu_ids.h"
#include "widgets/analysis_strip.h"
#include "wx_session.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr int STALL_PHOTOS = 1000;
constexpr int STALL_TICK_MS = 4;
constexpr double STALL_GOAL_MS = 16;
constexpr int KEYS_ONLY_S = 30;
constexpr int STALL_KEY_MS = 100;
using StallClock = std::chrono::steady_clock;

const char* const STALL_SOURCES[] = {"astronaut.png",    "astronaut_eyes_closed.png",
                                     "group_1_open.jpg", "group_1_one_closed.jpg",
                                     "coffee.png",       "chelsea.png",
                                     "group_2_open.jpg", "six_faces.png",
                                     "rocket.jpg",       "group_3_one_closed.jpg"};

// Answers every box with OK and every chooser with nothing: no dialog opens.
class AnsweringDialogs : public DialogService {
public:
    int message_box(wxWindow*, const std::string&, const std::string&, long) override { return wxOK; }
    std::optional<std::string> save_file(wxWindow*, const std::string&, const std::string&) override {
        return {};
    }
    std::optional<std::string> open_file(wxWindow*, const std::string&, const std::string&) override {
        return {};
    }
    std::optional<std::string> choose_directory(wxWindow*, const std::string&) override { return {}; }
    std::optional<std::string> text_entry(wxWindow*, const std::string&, const std::string&,
                                          const std::string&) override {
        return {};
    }
    void about_box(wxWindow*, const AboutInfo&) override {}
};

double stall_ms(StallClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// With `analysing` false the same keys are typed for KEYS_ONLY_S without a
// run: the anchor, what the window's own work on each key costs.
void run_stall(benchmark::State& state, bool analysing) {
    if (!wx_ready()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path home = fs::temp_directory_path() / "orvanta_bench_background";
    fs::remove_all(home);
    const fs::path folder = home / "photos";
    fs::create_directories(folder);
    for (int i = 0; i < STALL_PHOTOS; ++i) {
        const fs::path source =
            fs::path(ORVANTA_SOURCE_ROOT) / "tests/data" / STALL_SOURCES[i % std::size(STALL_SOURCES)];
        fs::create_hard_link(source,
                             folder / ("IMG_" + std::to_string(1000 + i) + source.extension().string()));
    }
    ::setenv("HOME", home.c_str(), 1);
    AnsweringDialogs dialogs;
    const EyeCheck eye_check;
    if (!eye_check.MEDIAPIPE_AVAILABLE) {
        state.SkipWithError("the face model is missing: run scripts/setup");
        return;
    }
    for (auto _ : state) {
        auto* window = new MainWindow(dialogs, eye_check);
        window->Show();
        AppEvents::project_set_source({folder.string()});
        if (!pump_until([&] { return window->photo_list().n_viewable_photos() == STALL_PHOTOS; })) {
            state.SkipWithError("the folder was not scanned");
            break;
        }
        // The run's threads take the mask of the thread that starts them: the
        // workers and their coordinator get cores 0 and 1, the user-interface
        // thread keeps the others.
        cpu_set_t all, workers;
        pthread_getaffinity_np(pthread_self(), sizeof all, &all);
        CPU_ZERO(&workers);
        CPU_SET(0, &workers);
        CPU_SET(1, &workers);
        pthread_setaffinity_np(pthread_self(), sizeof workers, &workers);
        if (analysing) {
            wxCommandEvent analyze(wxEVT_MENU, MenuIDs::analyze_photos);
            window->ProcessWindowEvent(analyze);
        }
        cpu_set_t rest = all;
        CPU_CLR(0, &rest);
        CPU_CLR(1, &rest);
        pthread_setaffinity_np(pthread_self(), sizeof rest, CPU_COUNT(&rest) > 0 ? &rest : &all);

        wxGUIEventLoop loop;
        double longest_late = 0, longest_key = 0;
        int keys = 0;
        auto last_tick = StallClock::now();
        const auto began = last_tick;
        wxTimer tick, typing;
        double longest_at = 0;
        int over_goal = 0;
        bool first_tick = true;
        tick.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto now = StallClock::now();
            // The first tick waits for the loop to start; it measures no stall.
            const double late = first_tick ? 0 : stall_ms(now - last_tick) - STALL_TICK_MS;
            first_tick = false;
            if (late > STALL_GOAL_MS) ++over_goal;
            if (late > longest_late) {
                longest_late = late;
                longest_at = stall_ms(now - began) / 1000;
            }
            last_tick = now;
            const bool done = analysing ? !window->analysis_strip->running()
                                        : now - began > std::chrono::seconds(KEYS_ONLY_S);
            if (done) loop.Exit();
        });
        typing.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            const auto queued = StallClock::now();
            const int key = keys++ % 3 == 2 ? 'D' : 'S';
            window->CallAfter([&, queued, key] {
                wxKeyEvent event(wxEVT_CHAR_HOOK);
                event.m_keyCode = key;
                window->ProcessWindowEvent(event);
                longest_key = std::max(longest_key, stall_ms(StallClock::now() - queued));
            });
        });
        tick.Start(STALL_TICK_MS);
        typing.Start(STALL_KEY_MS);
        loop.Run();
        const double run_s = stall_ms(StallClock::now() - began) / 1000;
        tick.Stop();
        typing.Stop();

        state.SetIterationTime(run_s);
        state.counters["longest_stall_ms"] = longest_late;
        state.counters["longest_stall_at_s"] = longest_at;
        state.counters["stalls_over_16ms"] = over_goal;
        state.counters["longest_key_ms"] = longest_key;
        state.counters["keys"] = keys;
        if (analysing) state.counters["photos_per_s"] = STALL_PHOTOS / run_s;
        state.counters["analysed"] = double(window->project().analyzed_photos().size());
        window->Destroy();
        pump();
    }
    fs::remove_all(home);
}

}  // namespace

void BM_Background_UiStall(benchmark::State& state) { run_stall(state, true); }
void BM_Background_UiStallKeysOnly(benchmark::State& state) { run_stall(state, false); }

BENCHMARK(BM_Background_UiStall)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Background_UiStallKeysOnly)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
