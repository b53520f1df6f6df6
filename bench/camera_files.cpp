// The files cameras make, each beside its anchor (bench/run_camera_files.sh
// makes the corpus and prints the ratios):
//
// - BM_Raw_PreviewShown: the single view's picture of a RAW (its largest
//   embedded preview, fitted to 2000 px), against BM_Raw_DcrawAndVips, LibRaw's
//   own extraction (simple_dcraw -e) followed by vipsthumbnail --size 2000 of
//   the JPEG it wrote: two programs, start-ups included, as a user would run them.
// - BM_FirstScreen_Orvanta: the grid's first screen, 88 cells of 24-megapixel
//   JPEGs that carry EXIF thumbnails, read cold: the time from the grid asking
//   for the 88 thumbnails to each cell having a picture in the cache (the
//   camera's thumbnail, which the grid paints at once). Against
//   BM_FirstScreen_Vipsthumbnail, one vipsthumbnail run over the same 88 files,
//   also cold. "Cold": every file's pages are dropped from the page cache
//   (posix_fadvise DONTNEED) before each iteration, untimed.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "corpus_photos.h"
#include "imaging/image_loader.h"
#include "run_tool.h"
#include "widgets/thumbnail_loader.h"

namespace fs = std::filesystem;
using namespace orvanta;
using bench::corpus;
using bench::run_quietly;

namespace {

constexpr int FIRST_SCREEN_CELLS = 88;

fs::path raw_photo() { return corpus() / "raw" / "preview_24mp.dng"; }

std::vector<std::string> first_screen_photos() {
    std::vector<std::string> photos;
    std::error_code error;
    for (const auto& e : fs::directory_iterator(corpus() / "first_screen", error)) {
        if (e.path().extension() == ".jpg") photos.push_back(e.path().string());
    }
    std::sort(photos.begin(), photos.end());
    if (photos.size() > FIRST_SCREEN_CELLS) photos.resize(FIRST_SCREEN_CELLS);
    return photos;
}

// Evicts the files' pages, so that the next read comes from the disk.
void drop_from_page_cache(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void BM_Raw_PreviewShown(benchmark::State& state) {
    const std::string raw = raw_photo().string();
    if (!fs::exists(raw)) return state.SkipWithError("no RAW in the corpus (run bench/run_camera_files.sh)");
    init_image_library();
    for (auto _ : state) {
        RgbImage image = load_and_scale_image(raw, SINGLE_VIEW_SIZE);
        if (image.empty()) return state.SkipWithError("the RAW was not decoded");
        benchmark::DoNotOptimize(image.data());
    }
}

void BM_Raw_DcrawAndVips(benchmark::State& state) {
    if (!fs::exists(raw_photo())) return state.SkipWithError("no RAW in the corpus (run bench/run_camera_files.sh)");
    const fs::path out = bench::tool_output_folder();
    fs::create_directories(out);
    // simple_dcraw writes the preview beside the RAW it is given: a copy in the output folder.
    const fs::path raw = out / "preview_24mp.dng";
    fs::copy_file(raw_photo(), raw, fs::copy_options::overwrite_existing);
    const std::string preview = (out / "preview_24mp.dng.thumb.jpg").string();  // simple_dcraw adds to the whole name
    for (auto _ : state) {
        if (!run_quietly({"simple_dcraw", "-e", raw.string()}) ||
            !run_quietly({"vipsthumbnail", "--size", "2000", "-o", (out / "%s.v").string(), preview},
                         {"VIPS_CONCURRENCY=1"})) {
            return state.SkipWithError("simple_dcraw (libraw-bin) or vipsthumbnail failed");
        }
    }
    std::error_code error;
    fs::remove_all(out, error);
}

void BM_FirstScreen_Orvanta(benchmark::State& state) {
    const std::vector<std::string> photos = first_screen_photos();
    if (photos.size() < FIRST_SCREEN_CELLS) return state.SkipWithError("no first-screen corpus (run bench/run_camera_files.sh)");
    init_image_library();
    std::size_t quick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        drop_from_page_cache(photos);
        std::mutex lock;
        std::condition_variable stored;
        auto loader = std::make_unique<ThumbnailLoader>(160, [&] {
            std::lock_guard hold(lock);
            stored.notify_one();
        });
        state.ResumeTiming();
        for (const std::string& photo : photos) loader->fetch(photo);
        {
            std::unique_lock hold(lock);
            stored.wait_for(hold, std::chrono::seconds(120),
                            [&] { return loader->cache().size() >= photos.size(); });
        }
        state.PauseTiming();
        quick += loader->quick_thumbnails_stored();
        loader.reset();  // drops the real decodes still queued, waits for the running ones
        state.ResumeTiming();
    }
    state.counters["quick_per_screen"] = static_cast<double>(quick) / static_cast<double>(state.iterations());
}

void BM_FirstScreen_Vipsthumbnail(benchmark::State& state) {
    const std::vector<std::string> photos = first_screen_photos();
    if (photos.size() < FIRST_SCREEN_CELLS) return state.SkipWithError("no first-screen corpus (run bench/run_camera_files.sh)");
    const fs::path out = bench::tool_output_folder();
    fs::create_directories(out);
    std::vector<std::string> args = {"vipsthumbnail", "--size", "160", "-o", (out / "%s.v").string()};
    args.insert(args.end(), photos.begin(), photos.end());
    for (auto _ : state) {
        state.PauseTiming();
        drop_from_page_cache(photos);
        state.ResumeTiming();
        if (!run_quietly(args, {"VIPS_CONCURRENCY=1"})) return state.SkipWithError("vipsthumbnail failed (libvips-tools)");
    }
    std::error_code error;
    fs::remove_all(out, error);
}

}  // namespace

BENCHMARK(BM_Raw_PreviewShown)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_DcrawAndVips)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScreen_Orvanta)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstScreen_Vipsthumbnail)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
