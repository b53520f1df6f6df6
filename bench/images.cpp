// Photo decoding and the folder scan, each beside the tool that marks what is
// possible on this machine: vipsthumbnail and djpeg for decoding, find for the
// scan. bench/run_images.sh makes the corpus and prints the ratios.
//
// Every benchmark works through the whole photo corpus once per iteration, so
// the times of a figure and its anchor compare directly. Tools are started with
// their output thrown away; vipsthumbnail runs with one thread, as our decoders do.
// Each tool's start-up is measured apart on a tiny photo so that the runner takes
// it out: our library starts once per program. vipsthumbnail starts once for the
// corpus, djpeg once per photo, and the runner takes out as many start-ups as ran.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "corpus_photos.h"
#include "run_tool.h"
#include "imaging/image_loader.h"
#include "utils/file_operations.h"
#include "utils/logger.h"
#include "utils/thread_pool.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

using bench::corpus;
using bench::corpus_photos;
using bench::run_quietly;
using bench::tool_output_folder;

bool have_photos(benchmark::State& state, const std::vector<std::string>& photos) {
    if (photos.empty()) state.SkipWithError("no photos in $ORVANTA_BENCH_CORPUS/photos_24mp (run bench/run_images.sh)");
    return !photos.empty();
}

void decode_all(benchmark::State& state, RgbImage (*load)(const std::string&, int), int size) {
    const auto photos = corpus_photos();
    if (!have_photos(state, photos)) return;
    init_image_library();
    for (auto _ : state) {
        for (const auto& p : photos) {
            RgbImage image = load(p, size);
            if (image.empty()) state.SkipWithError(("could not decode " + p).c_str());
            benchmark::DoNotOptimize(image.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(photos.size()));
}

// One vipsthumbnail process for the whole corpus; ".v" output costs no encoding.
void run_vipsthumbnail(benchmark::State& state, const std::vector<std::string>& photos, int size) {
    const fs::path out = tool_output_folder();
    fs::create_directories(out);
    std::vector<std::string> args = {"vipsthumbnail", "--size", std::to_string(size), "-o", (out / "%s.v").string()};
    args.insert(args.end(), photos.begin(), photos.end());
    for (auto _ : state) {
        if (!run_quietly(args, {"VIPS_CONCURRENCY=1"})) state.SkipWithError("vipsthumbnail failed (libvips-tools)");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(photos.size()));
    std::error_code error;
    fs::remove_all(out, error);
}

fs::path tiny_photo(benchmark::State& state) {
    const fs::path tiny = corpus() / "startup" / "tiny.jpg";
    if (!fs::exists(tiny)) state.SkipWithError("no $ORVANTA_BENCH_CORPUS/startup/tiny.jpg (run bench/run_images.sh)");
    return tiny;
}

void vipsthumbnail_all(benchmark::State& state, int size) {
    const auto photos = corpus_photos();
    if (have_photos(state, photos)) run_vipsthumbnail(state, photos, size);
}

void BM_Thumbnail_Orvanta(benchmark::State& state) { decode_all(state, load_thumbnail, 160); }
void BM_Thumbnail_Vipsthumbnail(benchmark::State& state) { vipsthumbnail_all(state, 160); }
void BM_Thumbnail_VipsthumbnailStartup(benchmark::State& state) {
    const fs::path tiny = tiny_photo(state);
    if (fs::exists(tiny)) run_vipsthumbnail(state, {tiny.string()}, 160);
}

// The decode floor: libjpeg-turbo's own 1/8 scaled decode, one process per photo.
bool run_djpeg(const std::string& photo) {
    return run_quietly({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", photo});
}

void BM_Thumbnail_Djpeg(benchmark::State& state) {
    const auto photos = corpus_photos();
    if (!have_photos(state, photos)) return;
    for (auto _ : state) {
        for (const auto& p : photos) {
            if (!run_djpeg(p)) state.SkipWithError("djpeg failed (libjpeg-turbo-progs)");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(photos.size()));
}

// One djpeg process on the tiny photo: the start-up that each photo above pays.
void BM_Thumbnail_DjpegStartup(benchmark::State& state) {
    const fs::path tiny = tiny_photo(state);
    if (!fs::exists(tiny)) return;
    for (auto _ : state) {
        if (!run_djpeg(tiny.string())) state.SkipWithError("djpeg failed (libjpeg-turbo-progs)");
    }
}

// The grid's pool with 1 or 2 workers, thumbnailing the corpus four times over
// (photos differ in cost; a longer stream keeps the last one from idling a worker).
void BM_Thumbnail_Pool(benchmark::State& state) {
    const auto photos = corpus_photos();
    if (!have_photos(state, photos)) return;
    init_image_library();
    ThreadPool pool(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::future<int>> results;
        for (int round = 0; round < 4; ++round) {
            for (const auto& p : photos) {
                results.push_back(pool.submit_for_result([p] { return load_thumbnail(p, 160).width(); }).result);
            }
        }
        for (auto& r : results) benchmark::DoNotOptimize(r.get());
    }
    state.SetItemsProcessed(state.iterations() * 4 * static_cast<long>(photos.size()));
}

void BM_SingleView_Orvanta(benchmark::State& state) { decode_all(state, load_and_scale_image, SINGLE_VIEW_SIZE); }
void BM_SingleView_Vipsthumbnail(benchmark::State& state) { vipsthumbnail_all(state, SINGLE_VIEW_SIZE); }

std::string scan_tree(benchmark::State& state) {
    const fs::path tree = corpus() / "scan_tree";
    if (!fs::exists(tree / ".complete")) state.SkipWithError("no $ORVANTA_BENCH_CORPUS/scan_tree (run bench/run_images.sh)");
    return tree.string();
}

void BM_Scan_Orvanta(benchmark::State& state) {
    const std::string tree = scan_tree(state);
    // The scan's two log lines would otherwise go to the terminal on every run.
    const auto level = log().level();
    log().set_level(spdlog::level::warn);
    for (auto _ : state) benchmark::DoNotOptimize(find_photos(tree).size());
    log().set_level(level);
}

void BM_Scan_Find(benchmark::State& state) {
    const std::string tree = scan_tree(state);
    for (auto _ : state) {
        if (!run_quietly({"find", tree})) state.SkipWithError("find failed");
    }
}

}  // namespace

BENCHMARK(BM_Thumbnail_Orvanta)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Vipsthumbnail)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_VipsthumbnailStartup)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Djpeg)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_DjpegStartup)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Pool)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleView_Orvanta)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleView_Vipsthumbnail)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Orvanta)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_Find)->UseRealTime()->Unit(benchmark::kMillisecond);
