// The model bundle reader against archives that lie about their entries.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "face_model_files.h"
#include "vision/flatbuffer_view.h"
#include "vision/model_bundle.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The process's address space now, in bytes.
size_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// A bundle of one small stored entry whose central directory claims `claimed` bytes.
Bytes bundle_claiming(const std::filesystem::path& dir, uint32_t claimed) {
    const Bytes model(3000, 0x42);
    write_zip(dir / "honest.task", {{"model.tflite", model}});
    std::ifstream in(dir / "honest.task", std::ios::binary);
    Bytes zip((std::istreambuf_iterator<char>(in)), {});
    const char central[] = {'P', 'K', 1, 2};
    const auto at = std::search(zip.begin(), zip.end(), central, central + 4);
    EXPECT_NE(at, zip.end());
    std::memcpy(&*(at + 24), &claimed, 4);  // the uncompressed size
    return zip;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANTA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ORVANTA_SANITIZED 1
#endif
#endif

TEST(ModelBundle, AnEntryClaimingMoreThanItHoldsIsRefusedWithoutReservingTheClaim) {
#ifdef ORVANTA_SANITIZED
    GTEST_SKIP()
        << "a sanitizer reserves address space of its own; the fuzz run checks this with its malloc limit";
#else
    const auto dir = fresh_folder("model_bundle_claim");
    const auto path = dir / "lying.task";
    write_file(path, bundle_claiming(dir, 200u << 20));
    // A child with 64 MB of room: the claim of 200 MB does not fit, the entry does.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t room = address_space_bytes() + (rlim_t{64} << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            read_model_bundle(path.string(), {"model.tflite"});
            ::_exit(3);
        } catch (const ModelFormatError& e) {
            ::_exit(std::strstr(e.what(), "entry \"model.tflite\" of the bundle is damaged") ? 0 : 4);
        } catch (const std::bad_alloc&) {
            ::_exit(5);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: accepted, 4: another error, 5: memory for the claimed size";
#endif
}
