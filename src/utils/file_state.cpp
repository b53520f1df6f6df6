/*
 * Fills a FileState from a stat result, whether the caller already has one or only a path, so that
 * both ways give comparable states.
 */
#include "utils/file_state.h"

#include <sys/stat.h>

namespace orvanta {

FileState file_state_of(const struct stat& status) {
    FileState state;
    state.device = static_cast<std::uint64_t>(status.st_dev);
    state.inode = static_cast<std::uint64_t>(status.st_ino);
    state.size = static_cast<std::int64_t>(status.st_size);
    // Widened before multiplying: 2 s and 5 ns give 2000000005.
    state.modified_ns =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    state.regular = S_ISREG(status.st_mode);
    return state;
}

std::optional<FileState> file_state(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return file_state_of(status);
}

}  // namespace orvanta
