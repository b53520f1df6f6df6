// The single view's loupe on 24-megapixel JPEGs (the corpus bench/run_images.sh
// and bench/run_loupe.sh make), drawn into a real full-screen window through a
// buffered paint context cleared first, as the single view paints. A display is
// needed: bench/run_loupe.sh starts one.
//
// - BM_Loupe_OpenToPixels: from the key press to real pixels on screen. A new
//   loupe (nothing decoded, nothing cached) with the photo's single-view bitmap
//   shown opens centred; the event loop is pumped until the full-resolution
//   decode has arrived, then the window repaints. Every photo of the corpus once
//   per iteration. Anchor: BM_Loupe_Djpeg, djpeg's full decode of the same photos,
//   one process per photo, and BM_Loupe_DjpegStartup, djpeg on a tiny photo, so
//   that the runner takes the start-ups out. BM_Loupe_Stages times the stages of
//   that path one by one, to show where the time goes.
// - BM_Loupe_NextPhoto/1: the next photo when its full decode is already kept
//   (the loupe was open on the one before with it as a neighbour, and its decode
//   was waited for); /0: the same step without neighbours, when only the
//   single-view bitmap can be drawn, enlarged. Only show() and the repaint are
//   timed.
// - BM_Loupe_PanRepaint: a drag of (40, 25) pixels at 1:1 and the repaint after
//   it. Anchor: BM_Loupe_BlitRepaint, the same window blitting one pane-sized
//   bitmap, the least any repaint of the pane costs.
// - BM_Loupe_Memory: the resident memory after stepping through the corpus
//   forward and back twice with the loupe open. VmHWM is the process's, so the
//   runner starts a process for this one alone.
//
// wxWindow::Update() waits for the X server to finish earlier drawing before it
// paints, so each repaint's time includes the server's share of the one before.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include "corpus_photos.h"
#include "imaging/image_loader.h"
#include "widgets/loupe_mode.h"
#include "wx_session.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace orvanta;
using Clock = std::chrono::steady_clock;

namespace {

using bench::corpus;
using bench::corpus_photos;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The window under test: it paints the loupe when one is set, else blits `plain`.
class Pane : public wxWindow {
public:
    explicit Pane(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(wxColour(30, 30, 30));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxBufferedPaintDC dc(this);
            dc.SetBackground(wxBrush(GetBackgroundColour()));
            dc.Clear();
            if (loupe) {
                loupe->paint(dc, GetClientSize());
            } else if (plain.IsOk()) {
                wxMemoryDC source;
                source.SelectObjectAsSource(plain);
                dc.Blit(wxPoint(0, 0), plain.GetSize(), &source, wxPoint(0, 0));
            }
        });
    }
    void repaint() {
        Refresh(false);
        Update();
    }
    LoupeMode* loupe = nullptr;
    wxBitmap plain;
};

class LoupeWorld {
public:
    LoupeWorld() {
        frame = new wxFrame(nullptr, wxID_ANY, "loupe");
        pane = new Pane(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(pane, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->ShowFullScreen(true);
        for (int i = 0; i < 50 && pane->GetClientSize().y < 1000; ++i) {
            pump();
            wxMilliSleep(20);
        }
    }
    ~LoupeWorld() {
        frame->Destroy();
        pump();
        wxTheApp->ProcessIdle();
    }
    wxSize size() const { return pane->GetClientSize(); }

    wxFrame* frame = nullptr;
    Pane* pane = nullptr;
};

LoupeWorld& world() {
    static LoupeWorld made;
    return made;
}

// The loupe painted in the pane for as long as this lives.
class Painting {
public:
    explicit Painting(LoupeMode& loupe) { world().pane->loupe = &loupe; }
    ~Painting() { world().pane->loupe = nullptr; }
};

// The photo's single-view bitmap, as the single view holds it when the loupe opens.
wxBitmap single_view_bitmap(const std::string& path) {
    const wxImage image = load_and_scale_image(path, SINGLE_VIEW_SIZE).release_to_wx_image();
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

const std::vector<wxBitmap>& corpus_previews() {
    static const std::vector<wxBitmap> previews = [] {
        std::vector<wxBitmap> made;
        for (const auto& path : corpus_photos()) made.push_back(single_view_bitmap(path));
        return made;
    }();
    return previews;
}

// Photos, their bitmaps and a display, or a skip with the reason; false then.
bool ready(benchmark::State& state, std::size_t least_photos) {
    if (!wx_ready()) {
        state.SkipWithError("no display");
        return false;
    }
    init_image_library();
    if (corpus_photos().size() < least_photos) {
        state.SkipWithError("too few photos in $ORVANTA_BENCH_CORPUS/photos_24mp (run bench/run_loupe.sh)");
        return false;
    }
    for (const auto& preview : corpus_previews()) {
        if (!preview.IsOk()) {
            state.SkipWithError("a corpus photo could not be decoded");
            return false;
        }
    }
    world();
    return true;
}

void BM_Loupe_OpenToPixels(benchmark::State& state) {
    if (!ready(state, 1)) return;
    const auto photos = corpus_photos();
    const auto& previews = corpus_previews();
    const wxSize pane = world().size();
    double decoding = 0;
    double painting = 0;
    for (auto _ : state) {
        double total = 0;
        for (std::size_t i = 0; i < photos.size(); ++i) {
            const auto start = Clock::now();
            auto loupe = std::make_unique<LoupeMode>([] {});
            loupe->show(pane, photos[i], previews[i], {});
            if (!loupe->open_centred(pane)) return state.SkipWithError("the loupe did not open");
            if (!pump_until([&] { return loupe->has_full_resolution(); })) {
                return state.SkipWithError("the full-resolution decode never arrived");
            }
            const double arrived = seconds_since(start);
            {
                Painting painted(*loupe);
                world().pane->repaint();
            }
            const double took = seconds_since(start);
            total += took;
            decoding += arrived;
            painting += took - arrived;
            loupe.reset();
        }
        state.SetIterationTime(total);
    }
    const double per_photo = 1000.0 / static_cast<double>(state.iterations() * photos.size());
    state.counters["decode_ms"] = decoding * per_photo;
    state.counters["paint_ms"] = painting * per_photo;
    state.counters["pane_width"] = pane.x;
    state.counters["pane_height"] = pane.y;
}
BENCHMARK(BM_Loupe_OpenToPixels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// djpeg with its output thrown away; true when it exits with 0.
bool run_full_djpeg(const std::string& photo) {
    const char* argv[] = {"djpeg", "-outfile", "/dev/null", photo.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Loupe_Djpeg(benchmark::State& state) {
    const auto photos = corpus_photos();
    if (photos.empty()) return state.SkipWithError("no photos in $ORVANTA_BENCH_CORPUS/photos_24mp");
    for (auto _ : state) {
        for (const auto& p : photos) {
            if (!run_full_djpeg(p)) return state.SkipWithError("djpeg failed (libjpeg-turbo-progs)");
        }
    }
}
BENCHMARK(BM_Loupe_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Loupe_DjpegStartup(benchmark::State& state) {
    const fs::path tiny = corpus() / "startup" / "tiny.jpg";
    if (!fs::exists(tiny)) return state.SkipWithError("no $ORVANTA_BENCH_CORPUS/startup/tiny.jpg");
    for (auto _ : state) {
        if (!run_full_djpeg(tiny.string())) return state.SkipWithError("djpeg failed (libjpeg-turbo-progs)");
    }
}
BENCHMARK(BM_Loupe_DjpegStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step forward per iteration, round the corpus. With `prefetched`, the photos
// either side are the neighbours and every decode asked for has arrived before
// the step; without, there are none and the photo on display has its decode.
void BM_Loupe_NextPhoto(benchmark::State& state) {
    if (!ready(state, 3)) return;
    const bool prefetched = state.range(0) != 0;
    const auto photos = corpus_photos();
    const auto& previews = corpus_previews();
    const std::size_t n = photos.size();
    const wxSize pane = world().size();
    const auto neighbours = [&](std::size_t k) {
        return prefetched ? std::vector<std::string>{photos[(k + 1) % n], photos[(k + n - 1) % n]}
                          : std::vector<std::string>{};
    };
    // Counts the decodes finished, to wait for the neighbours' as well.
    std::atomic<int> decoded{0};
    LoupeMode loupe([] {}, [&decoded](const std::string& path) {
        FullImage image = load_full_image(path);
        ++decoded;
        return image;
    });
    Painting painted(loupe);
    std::size_t k = 0;
    loupe.show(pane, photos[k], previews[k], neighbours(k));
    if (!loupe.open_centred(pane)) return state.SkipWithError("the loupe did not open");
    int asked = prefetched ? 3 : 1;
    double showing = 0;
    double painting = 0;
    for (auto _ : state) {
        if (!pump_until([&] { return decoded.load() >= asked; })) return state.SkipWithError("a decode never finished");
        // The last result is posted just after its decode returns.
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pump();
        }
        world().pane->repaint();
        k = (k + 1) % n;
        const auto start = Clock::now();
        loupe.show(pane, photos[k], previews[k], neighbours(k));
        const double shown = seconds_since(start);
        if (loupe.has_full_resolution() != prefetched) {
            return state.SkipWithError(prefetched ? "the next photo's decode was not kept"
                                                  : "the next photo was decoded without being asked for");
        }
        world().pane->repaint();
        const double took = seconds_since(start);
        state.SetIterationTime(took);
        showing += shown;
        painting += took - shown;
        ++asked;
    }
    const double per_step = 1000.0 / static_cast<double>(state.iterations());
    state.counters["show_ms"] = showing * per_step;
    state.counters["paint_ms"] = painting * per_step;
}
// Each photo of the corpus is stepped to twice.
BENCHMARK(BM_Loupe_NextPhoto)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);

void BM_Loupe_PanRepaint(benchmark::State& state) {
    if (!ready(state, 1)) return;
    const wxSize pane = world().size();
    LoupeMode loupe([] {});
    loupe.show(pane, corpus_photos()[0], corpus_previews()[0], {});
    if (!loupe.open_centred(pane)) return state.SkipWithError("the loupe did not open");
    if (!pump_until([&] { return loupe.has_full_resolution(); })) {
        return state.SkipWithError("the full-resolution decode never arrived");
    }
    Painting painted(loupe);
    world().pane->repaint();
    // To and fro, 20 drags each way, so that the view never stops at an edge.
    int step = 0;
    int stuck = 0;
    for (auto _ : state) {
        const int sign = (step++ / 20) % 2 == 0 ? 1 : -1;
        const PhotoPoint before = loupe.view()->centre;
        loupe.pan(pane, wxPoint(40 * sign, 25 * sign));
        if (loupe.view()->centre == before) ++stuck;
        world().pane->repaint();
    }
    if (stuck > 0) state.SkipWithError("a drag did not move the view");
    state.counters["scale"] = loupe.view()->scale;
}
BENCHMARK(BM_Loupe_PanRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Loupe_BlitRepaint(benchmark::State& state) {
    if (!ready(state, 1)) return;
    const wxSize pane = world().size();
    // A crop of a real photo, so that the bitmap is as a photo's is.
    const wxBitmap& preview = corpus_previews()[0];
    if (preview.GetWidth() < pane.x || preview.GetHeight() < pane.y) {
        return state.SkipWithError("the first photo's single-view bitmap is smaller than the pane");
    }
    world().pane->plain = preview.GetSubBitmap(wxRect(wxPoint(0, 0), pane));
    // Drawn once first, as the loupe's photo is before its pans are timed.
    world().pane->repaint();
    for (auto _ : state) world().pane->repaint();
    world().pane->plain = wxBitmap();
}
BENCHMARK(BM_Loupe_BlitRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the time from the key press to the pixels goes, one stage after the
// other on this thread: the decode, then two paints of the pane at 1:1 from the
// photo's centre into a pane-sized bitmap, the first one of a photo never drawn.
void BM_Loupe_Stages(benchmark::State& state) {
    if (!ready(state, 1)) return;
    const auto photos = corpus_photos();
    const wxSize pane = world().size();
    wxBitmap target(pane);
    double stage[3] = {0, 0, 0};
    for (auto _ : state) {
        double total = 0;
        for (const auto& path : photos) {
            auto start = Clock::now();
            const auto lap = [&](double& into) {
                const double took = seconds_since(start);
                into += took;
                total += took;
                start = Clock::now();
            };
            const FullImage full = load_full_image(path);
            lap(stage[0]);
            if (full.empty()) return state.SkipWithError("a corpus photo could not be decoded");
            LoupePicture picture;
            picture.set(path, wxBitmap());
            const LoupeView view = open_loupe_centred({full.width(), full.height()}, pane);
            for (int paint = 0; paint < 2; ++paint) {
                wxMemoryDC target_dc(target);
                picture.paint(target_dc, view, wxRect(pane), &full);
                lap(stage[1 + paint]);
            }
        }
        state.SetIterationTime(total);
    }
    const double per_photo = 1000.0 / static_cast<double>(state.iterations() * photos.size());
    state.counters["decode_ms"] = stage[0] * per_photo;
    state.counters["first_paint_ms"] = stage[1] * per_photo;
    state.counters["second_paint_ms"] = stage[2] * per_photo;
}
BENCHMARK(BM_Loupe_Stages)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    }
    return -1;
}

// The photos visited: forward through the corpus and back, twice.
std::vector<std::size_t> there_and_back_twice(std::size_t n) {
    std::vector<std::size_t> order;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < n; ++i) order.push_back(i);
        for (std::size_t i = n; i-- > 0;) order.push_back(i);
    }
    return order;
}

void BM_Loupe_Memory(benchmark::State& state) {
    if (!wx_ready()) return state.SkipWithError("no display");
    init_image_library();
    const auto photos = corpus_photos();
    if (photos.size() < 2) return state.SkipWithError("too few photos in $ORVANTA_BENCH_CORPUS/photos_24mp");
    const wxSize pane = world().size();
    const long before = status_kib("VmRSS:");
    int steps = 0;
    for (auto _ : state) {
        LoupeMode loupe([] {});
        Painting painted(loupe);
        const auto order = there_and_back_twice(photos.size());
        for (std::size_t s = 0; s < order.size(); ++s, ++steps) {
            const std::size_t k = order[s];
            // The neighbours in the order the photos are likely wanted: the way the user goes first.
            const bool forward = s + 1 < order.size() ? order[s + 1] >= k : false;
            std::vector<std::string> neighbours;
            const auto add = [&](std::size_t i) {
                if (i < photos.size()) neighbours.push_back(photos[i]);
            };
            add(forward ? k + 1 : k - 1);
            add(forward ? k - 1 : k + 1);
            // Only the single-view bitmap on display is held, as the single view holds it.
            loupe.show(pane, photos[k], single_view_bitmap(photos[k]), neighbours);
            if (!loupe.is_open() && !loupe.open_centred(pane)) return state.SkipWithError("the loupe did not open");
            if (!pump_until([&] { return loupe.has_full_resolution(); })) {
                return state.SkipWithError("the full-resolution decode never arrived");
            }
            world().pane->repaint();
        }
        state.counters["rss_now_mb"] = status_kib("VmRSS:") * 1024.0 / 1e6;
    }
    state.counters["steps"] = steps;
    state.counters["rss_before_mb"] = before * 1024.0 / 1e6;
    state.counters["rss_peak_mb"] = status_kib("VmHWM:") * 1024.0 / 1e6;
}
BENCHMARK(BM_Loupe_Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
