// Copying the selection to the destination: a pool of one thread per processor
// running the copy jobs (copy_file_whole behind the destination check and lock)
// over 2 GB of photo-sized files, against `cp -a` of the same folder on the same
// disk. run_copy.sh runs both interleaved and prints the ratio of the medians.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "utils/thread_pool.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

constexpr int PHOTO_COUNT = 256;
constexpr std::uintmax_t MIB = 1 << 20;

struct CopyCorpus {
    fs::path root;
    fs::path photos;
    std::vector<std::string> files;
    std::uintmax_t bytes = 0;
};

// 256 files of 6 to 10 MiB (the size of 24-megapixel JPEGs) in 8 folders, about
// 2 GiB. Their content is random, as compressed photo data is. Made once and
// read once so that both contenders start from a warm page cache.
const CopyCorpus& copy_corpus() {
    static const CopyCorpus corpus = [] {
        CopyCorpus c;
        const char* base = std::getenv("ORVANTA_BENCH_CORPUS");
        c.root = base ? fs::path(base) : fs::temp_directory_path() / "orvanta_bench_corpus";
        c.photos = c.root / "copy_photos";
        const fs::path complete = c.photos / ".complete";
        if (!fs::exists(complete)) {
            fs::remove_all(c.photos);
            std::mt19937_64 random(2023);
            std::vector<std::uint64_t> block(10 * MIB / sizeof(std::uint64_t));
            for (int i = 0; i < PHOTO_COUNT; ++i) {
                const fs::path file = c.photos / ("2023/trip_" + std::to_string(i % 8)) /
                                      ("IMG_" + std::to_string(1000 + i) + ".jpg");
                fs::create_directories(file.parent_path());
                for (auto& word : block) word = random();
                std::ofstream(file, std::ios::binary)
                    .write(reinterpret_cast<const char*>(block.data()), (6 + i % 5) * MIB);
            }
            std::ofstream(complete) << "done\n";
        }
        std::vector<char> sink(MIB);
        for (const auto& entry : fs::recursive_directory_iterator(c.photos)) {
            if (!entry.is_regular_file() || entry.path() == complete) continue;
            c.files.push_back(entry.path().string());
            c.bytes += entry.file_size();
            std::ifstream in(entry.path(), std::ios::binary);
            while (in.read(sink.data(), sink.size())) {
            }
        }
        return c;
    }();
    return corpus;
}

// Starts each run from the same state: no copy left over, nothing waiting to be written.
void clear_copies(const fs::path& out) {
    fs::remove_all(out);
    ::sync();
}

template <typename Copy>
void measure(benchmark::State& state, const fs::path& out, Copy copy) {
    const CopyCorpus& corpus = copy_corpus();
    for (auto _ : state) {
        clear_copies(out);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = copy(corpus, out);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        fs::remove_all(out);
        if (!ok) state.SkipWithError("the copy failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
    state.counters["files"] = static_cast<double>(corpus.files.size());
}

unsigned processor_count() {
    const unsigned count = std::thread::hardware_concurrency();
    return count ? count : 4;
}

// As the copy runs in the program: every job submitted at once to the pool, the
// results taken in the order the jobs finish.
bool copy_with_pool(const CopyCorpus& corpus, const fs::path& out, unsigned threads) {
    const std::string destination = out.string();
    const std::vector<CopyJob> jobs =
        build_copy_jobs(destination, corpus.photos.string(), {{"Default", corpus.files}});
    DestinationLocks locks;
    ThreadPool pool(threads);
    CompletionQueue<CopyJobResult> results;
    for (const CopyJob& job : jobs) {
        pool.submit_to(results,
                       [&locks, &destination, job] { return run_copy_job(job, destination, locks); });
    }
    bool ok = true;
    for (std::size_t i = 0; i < jobs.size(); ++i) ok = results.pop().get().ok && ok;
    return ok;
}

bool copy_with_cp(const CopyCorpus& corpus, const fs::path& out) {
    fs::create_directories(out);
    const std::string command = "cp -a '" + corpus.photos.string() + "' '" + (out / "Default").string() + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace

static void BM_CopyPoolCopyFileWhole(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_pool", [](const CopyCorpus& corpus, const fs::path& out) {
        return copy_with_pool(corpus, out, processor_count());
    });
}
BENCHMARK(BM_CopyPoolCopyFileWhole)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same on one thread: what each file costs against cp -a, which copies one file at a time.
static void BM_CopyOneThreadCopyFileWhole(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_one",
            [](const CopyCorpus& corpus, const fs::path& out) { return copy_with_pool(corpus, out, 1); });
}
BENCHMARK(BM_CopyOneThreadCopyFileWhole)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_CopyAnchorCpA(benchmark::State& state) {
    measure(state, copy_corpus().root / "copy_out_cp", copy_with_cp);
}
BENCHMARK(BM_CopyAnchorCpA)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
