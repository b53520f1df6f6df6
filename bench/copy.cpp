// Copying the selection to the destination: a pool of one thread per processor
// running the copy jobs as the program builds them (each photo's decision
// written into its copy as XMP, the copy flushed to disk and only then named)
// over 2 GB of 24-megapixel-sized JPEGs, against `cp -a` of the same folder on
// the same disk, and against `cp -a` followed by `sync`, which is what a copy
// one can format the card after costs. run_copy.sh runs them interleaved and
// prints the ratios of the medians.
//
// Every contender starts from the same state: the sources read once (warm in
// the page cache), no copy left over, nothing waiting to be written. After each
// run every copy is checked whole, outside the timed part.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "run_tool.h"
#include "utils/thread_pool.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr int PHOTO_COUNT = 256;
constexpr int PICTURES = 8;  // different pictures among the photos, 6 to 9 MiB each
constexpr std::size_t TAIL = 64 * 1024;
constexpr const char* ALBUM = "Default";

struct CopyCorpus {
    fs::path root;
    fs::path photos;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
};

// One JPEG of grain, compressed as a camera's: `width` x 3000 pixels.
bool make_picture(const fs::path& work, int width, int seed, const fs::path& out) {
    const std::string noise = (work / "noise.v").string();
    const std::string grey = (work / "grey.v").string();
    const std::string rgb = (work / "rgb.v").string();
    return bench::run_quietly({"vips", "gaussnoise", noise, std::to_string(width), "3000", "--mean", "128",
                               "--sigma", "30", "--seed", std::to_string(seed)}) &&
           bench::run_quietly({"vips", "cast", noise, grey, "uchar"}) &&
           bench::run_quietly({"vips", "bandjoin", grey + " " + grey + " " + grey, rgb}) &&
           bench::run_quietly({"vips", "jpegsave", rgb, out.string(), "--Q", "90"});
}

// 256 photos in 8 folders, each a file of its own holding one of 8 pictures,
// about 2 GiB. Made once; read once so that every contender starts warm.
const CopyCorpus& copy_corpus() {
    static const CopyCorpus corpus = [] {
        CopyCorpus c;
        c.root =
            bench::corpus().empty() ? fs::temp_directory_path() / "orvanta_bench_corpus" : bench::corpus();
        c.photos = c.root / "copy_jpegs";
        const fs::path complete = c.photos / ".complete";
        if (!fs::exists(complete)) {
            fs::remove_all(c.photos);
            const fs::path work = c.root / "copy_jpegs_work";
            fs::create_directories(work);
            std::vector<fs::path> pictures;
            for (int i = 0; i < PICTURES; ++i) {
                pictures.push_back(work / ("picture_" + std::to_string(i) + ".jpg"));
                if (!make_picture(work, 4000 + 150 * i, i + 1, pictures.back())) {
                    std::fprintf(stderr,
                                 "copy benchmark: vips could not make the photos (run scripts/setup)\n");
                    std::exit(1);
                }
            }
            for (int i = 0; i < PHOTO_COUNT; ++i) {
                const fs::path file = c.photos / ("2023/trip_" + std::to_string(i % 8)) /
                                      ("IMG_" + std::to_string(1000 + i) + ".jpg");
                fs::create_directories(file.parent_path());
                fs::copy_file(pictures[static_cast<std::size_t>(i % PICTURES)], file);
            }
            fs::remove_all(work);
            std::ofstream(complete) << "done\n";
        }
        std::vector<char> sink(1 << 20);
        for (const auto& entry : fs::recursive_directory_iterator(c.photos)) {
            if (!entry.is_regular_file() || entry.path() == complete) continue;
            c.files.push_back(entry.path().string());
            c.bytes += entry.file_size();
            std::ifstream in(entry.path(), std::ios::binary);
            while (in.read(sink.data(), static_cast<std::streamsize>(sink.size()))) {
            }
        }
        return c;
    }();
    return corpus;
}

std::string read_range(const fs::path& path, std::uintmax_t offset, std::size_t length) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(length, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Every photo's copy is there and whole: it ends as its photo does (the same
// last 64 KiB of picture data and the JPEG end marker) and, with `decided`,
// carries the decision near its start and is larger by it. Empty when so;
// otherwise what is wrong with the first one that is not.
std::string broken_copy(const CopyCorpus& corpus, const fs::path& out, bool decided) {
    const std::string keyword = std::string("Orvanta|") + ALBUM;
    for (const std::string& file : corpus.files) {
        const fs::path copy = out / ALBUM / fs::path(file).lexically_relative(corpus.photos);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(copy, ec);
        const std::uintmax_t original = fs::file_size(file);
        if (ec) return copy.string() + " is missing";
        if (decided ? size <= original : size != original) return copy.string() + " has the wrong size";
        const std::string tail = read_range(copy, size - TAIL, TAIL);
        if (tail != read_range(file, original - TAIL, TAIL) || tail.substr(tail.size() - 2) != "\xff\xd9")
            return copy.string() + " does not end as its photo";
        if (decided && read_range(copy, 0, 1 << 17).find(keyword) == std::string::npos)
            return copy.string() + " does not carry its decision";
    }
    return {};
}

template <typename Copy>
void measure(benchmark::State& state, const fs::path& out, bool decided, Copy copy) {
    const CopyCorpus& corpus = copy_corpus();
    for (auto _ : state) {
        fs::remove_all(out);
        ::sync();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = copy(corpus, out);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const std::string broken = ok ? broken_copy(corpus, out, decided) : "the copy failed";
        fs::remove_all(out);
        if (!broken.empty()) {
            state.SkipWithError(broken.c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    state.counters["files"] = static_cast<double>(corpus.files.size());
}

unsigned processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count ? count : 4;
}

// As the copy runs in the program: every job carries its photo's decision and
// is submitted at once to the pool, the results taken in the order they finish.
bool copy_with_pool(const CopyCorpus& corpus, const fs::path& out, unsigned threads) {
    const std::string destination = out.string();
    const DecisionOf decision_of = [](const std::string& album, const std::string&) {
        return XmpDecision{album, {}, false};
    };
    std::vector<CopyJob> jobs =
        build_copy_jobs(destination, corpus.photos.string(), {{ALBUM, corpus.files}}, {}, decision_of);
    DestinationLocks locks;
    locks.claims().plan(jobs);
    ThreadPool pool(threads);
    CompletionQueue<CopyJobResult> results;
    for (const CopyJob& job : jobs) {
        pool.submit_to(results,
                       [&locks, &destination, job] { return run_copy_job(job, destination, locks); });
    }
    bool ok = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const CopyJobResult result = results.pop().get();
        ok = ok && result.ok && result.xmp_error.empty();
    }
    return ok;
}

bool copy_with_cp(const CopyCorpus& corpus, const fs::path& out, bool then_sync) {
    fs::create_directories(out);
    const bool copied = bench::run_quietly({"cp", "-a", corpus.photos.string(), (out / ALBUM).string()});
    return copied && (!then_sync || bench::run_quietly({"sync"}));
}

}  // namespace

static void BM_CopyPoolWithDecisions(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_pool", true,
            [](const CopyCorpus& corpus, const fs::path& out) {
                return copy_with_pool(corpus, out, processor_count());
            });
}
BENCHMARK(BM_CopyPoolWithDecisions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same on one thread: what each file costs against cp -a, which copies one file at a time.
static void BM_CopyOneThreadWithDecisions(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_one", true,
            [](const CopyCorpus& corpus, const fs::path& out) { return copy_with_pool(corpus, out, 1); });
}
BENCHMARK(BM_CopyOneThreadWithDecisions)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_CopyAnchorCpA(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_cp", false,
            [](const CopyCorpus& corpus, const fs::path& out) { return copy_with_cp(corpus, out, false); });
}
BENCHMARK(BM_CopyAnchorCpA)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// cp -a and then sync: the files are on the disk when it ends, as ours are.
static void BM_CopyAnchorCpASync(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_cp_sync", false,
            [](const CopyCorpus& corpus, const fs::path& out) { return copy_with_cp(corpus, out, true); });
}
BENCHMARK(BM_CopyAnchorCpASync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
