// The thumbnail grid in a real full-screen window (a display is needed:
// bench/run_grid.sh starts one). BM_Grid_Repaint repaints a grid over 100,000
// photos whose visible thumbnails are cached; its anchor BM_Grid_BlankRepaint
// repaints a window of the same size that only clears itself, the least any
// full repaint costs here. BM_Grid_Scroll scrolls a grid of 10,000 real photos
// from the top to the bottom while the pool loads, and counts the loads queued
// at once against the cells in view, and the process's resident memory.
//
// wxWindow::Update() waits for the X server to finish earlier drawing before it
// paints, so each repaint's time includes the server's share of the one before.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "imaging/image_loader.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "saving/analysis_findings.h"
#include "model/state/ui_state.h"
#include "ui/dialog_service.h"
#include "widgets/grid_panel.h"
#include "wx_session.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

// A window that only clears itself through the grid's paint context, as every
// paint starts.
class BlankPanel : public wxWindow {
public:
    explicit BlankPanel(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(*wxGREY_BRUSH);
            dc.Clear();
        });
    }
};

// A full-screen frame holding the grid and, hidden, the blank anchor window.
class GridWorld {
public:
    GridWorld() : app_config((fs::temp_directory_path() / "orvanta_bench_grid_config.json").string()) {
        app_config.set_theme("dark");
        frame = new wxFrame(nullptr, wxID_ANY, "grid");
        grid = new GridPanel(frame, app_config, project, findings, photos, languages);
        blank = new BlankPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        sizer->Add(blank, 1, wxEXPAND);
        frame->SetSizer(sizer);
        blank->Hide();
        frame->ShowFullScreen(true);
        for (int i = 0; i < 50 && grid->GetClientSize().y < 1000; ++i) {
            pump();
            wxMilliSleep(20);
        }
    }
    ~GridWorld() {
        frame->Destroy();
        pump();
        wxTheApp->ProcessIdle();
    }
    void set_photos(PhotoList list) {
        // The grid takes the list on the "photo.list_updated" this publishes. The
        // first photo's load is waited for: its "photo.loaded" scrolls the grid to
        // that photo, which must not happen in the middle of a measurement.
        int loaded = 0;
        EventSubscriptions watch;
        watch += AppEventSubscriptions::photo_loaded([&](const NoPayload&) { ++loaded; });
        photos.on_viewable_photos_updated(std::move(list));
        for (int i = 0; i < 500 && loaded == 0; ++i) {
            pump();
            wxMilliSleep(10);
        }
    }
    void show(wxWindow* window) {
        grid->Show(window == grid);
        blank->Show(window == blank);
        frame->Layout();
        pump();
    }

    UIState ui_state;
    AppConfigManager app_config;
    Languages languages{app_config};
    ProjectManager project;
    AnalysisFindings findings{project};
    WxDialogService dialogs;
    PhotoManager photos{project, ui_state, dialogs};
    wxFrame* frame = nullptr;
    GridPanel* grid = nullptr;
    BlankPanel* blank = nullptr;
};

GridWorld& repaint_world() {
    static std::unique_ptr<GridWorld> world = [] {
        auto made = std::make_unique<GridWorld>();
        PhotoList list;
        list.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            list.push_back("/photos/2024/trip_" + std::to_string(i / 500) + "/IMG_" + std::to_string(100000 + i) +
                           ".jpg");
        }
        // A culled folder's mix: a fifth selected, a tenth rejected, one in twenty flagged.
        for (int i = 0; i < 100000; i += 5) made->project.add_active_album_photo(list[i]);
        for (int i = 1; i < 100000; i += 10) made->project.add_rejected_photo(list[i]);
        for (int i = 2; i < 100000; i += 20) made->project.add_to_list("review_required", list[i]);
        made->set_photos(list);
        for (int i = 3; i < 100000; i += 7) made->grid->toggle_check(list[i]);
        // Half way down, with every thumbnail in view already cached.
        made->grid->Scroll(0, made->grid->GetVirtualSize().y / 2 / GridPanel::SCROLL_RATE);
        const int start = made->grid->GetViewStart().y * GridPanel::SCROLL_RATE / made->grid->cell_size;
        const int first = std::max(0, start - 2) * made->grid->cols();
        for (int i = first; i < first + 20 * made->grid->cols(); ++i) {
            auto thumb = std::make_shared<const RgbImage>(RgbImage::filled(160, i % 3 ? 120 : 160, 90, 120, 150));
            made->grid->loader().cache().store(list[static_cast<std::size_t>(i)], thumb);
        }
        made->grid->Refresh(false);
        made->grid->Update();
        return made;
    }();
    return *world;
}

void time_repaints(benchmark::State& state, wxWindow* window) {
    for (auto _ : state) {
        window->Refresh(false);
        window->Update();
    }
}

void BM_Grid_Repaint(benchmark::State& state) {
    if (!wx_ready()) return state.SkipWithError("no display");
    GridWorld& world = repaint_world();
    world.show(world.grid);
    const std::size_t queued = world.grid->loader().loads_queued();
    time_repaints(state, world.grid);
    if (world.grid->loader().loads_queued() != queued) state.SkipWithError("a thumbnail in view was not cached");
}
BENCHMARK(BM_Grid_Repaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Grid_PaintToMemory(benchmark::State& state) {
    if (!wx_ready()) return state.SkipWithError("no display");
    GridWorld& world = repaint_world();
    world.show(world.grid);
    wxBitmap canvas(world.grid->GetClientSize());
    for (auto _ : state) {
        wxMemoryDC dc(canvas);
        world.grid->PrepareDC(dc);
        world.grid->paint(dc);
    }
}
BENCHMARK(BM_Grid_PaintToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Grid_BlankRepaint(benchmark::State& state) {
    if (!wx_ready()) return state.SkipWithError("no display");
    GridWorld& world = repaint_world();
    world.show(world.blank);
    time_repaints(state, world.blank);
}
BENCHMARK(BM_Grid_BlankRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

long resident_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    }
    return -1;
}

void BM_Grid_Scroll(benchmark::State& state) {
    if (!wx_ready()) return state.SkipWithError("no display");
    const char* corpus = std::getenv("ORVANTA_BENCH_CORPUS");
    const fs::path folder = fs::path(corpus ? corpus : "") / "grid_10k";
    PhotoList list;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) list.push_back(entry.path().string());
    std::sort(list.begin(), list.end());
    if (list.size() < 10000) return state.SkipWithError("the corpus of 10,000 photos is missing");
    init_image_library();

    GridWorld world;
    world.set_photos(list);
    world.show(world.grid);
    const long rss_before = resident_kib("VmRSS:");
    GridPanel& grid = *world.grid;
    const GridGeometry geometry(grid.thumbnail_size, grid.padding);
    std::size_t most_queued = 0;
    int most_visible = 0;
    int steps = 0;
    for (auto _ : state) {
        // A wheel notch (three scroll units) at a time, repainting after each.
        const int last = grid.GetVirtualSize().y / GridPanel::SCROLL_RATE;
        for (int unit = 0; unit <= last; unit += 3, ++steps) {
            grid.Scroll(0, unit);
            grid.Update();
            pump();
            const RowRange rows = geometry.visible_rows(grid.GetViewStart().y * GridPanel::SCROLL_RATE,
                                                        grid.GetClientSize().y, grid.rows());
            const int cells =
                std::min(static_cast<int>(list.size()), rows.end * grid.cols()) - rows.start * grid.cols();
            most_visible = std::max(most_visible, cells);
            most_queued = std::max(most_queued, grid.loader().cache().requests_in_flight());
        }
    }
    state.counters["steps"] = steps;
    state.counters["most_visible_cells"] = most_visible;
    state.counters["most_loads_pending"] = static_cast<double>(most_queued);
    state.counters["loads_queued"] = static_cast<double>(grid.loader().loads_queued());
    state.counters["loads_dropped"] = static_cast<double>(grid.loader().loads_dropped());
    state.counters["rss_before_mib"] = rss_before / 1024.0;
    state.counters["rss_peak_mib"] = resident_kib("VmHWM:") / 1024.0;
}
BENCHMARK(BM_Grid_Scroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
