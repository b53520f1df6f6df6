#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <opencv2/core.hpp>
#include <system_error>

#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta::fuzz {
namespace {

// The log goes to the scratch folder, switched off: a line per input would
// cost more than the parse it reports.
void quiet_log() {
    ::setenv("TEMP", scratch_folder().c_str(), 1);
    log().set_level(spdlog::level::off);
}

void remove_scratch_folder() {
    std::error_code ec;
    fs::remove_all(scratch_folder(), ec);
}

}  // namespace

const fs::path& scratch_folder() {
    // Never destroyed: the exit handler that removes the folder runs after the
    // destructors of statics made later, this one included.
    static const fs::path* folder = [] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        // Rewriting a file on a disk that discards freed blocks waits for the
        // disk on every input; memory-backed storage keeps the run fast.
        if (std::getenv("TMPDIR") == nullptr && fs::is_directory("/dev/shm", ec)) base = "/dev/shm";
        fs::path made = base / ("orvanta-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made, ec);
        if (ec) {
            std::fprintf(stderr, "cannot make the scratch folder %s: %s\n", made.c_str(),
                         ec.message().c_str());
            std::abort();
        }
        auto* kept = new fs::path(std::move(made));
        std::atexit(remove_scratch_folder);
        return kept;
    }();
    return *folder;
}

std::string write_scratch_file(const std::string& name, const uint8_t* data, size_t size) {
    const fs::path path = scratch_folder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) fail("cannot write the input to " + path.string());
    return path.string();
}

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace orvanta::fuzz

// libFuzzer calls this once before the first input, for every target.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvanta::fuzz::quiet_log();
    // One thread: OpenCV's pool would only add noise to the coverage.
    cv::setNumThreads(0);
    return 0;
}
