/*
 * Opens a photo for copying, reads it whole when asked, and tells afterwards whether it stayed the
 * same. open_source records the file's state in the SourceFile; check_unchanged compares against
 * that record, so it belongs after the last read. Each function returns an empty text for success
 * and a message otherwise.
 */
#include "copying/source_file.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "utils/regular_file.h"

namespace orvanta {
namespace {

// A directory keeps the system's own text, the others name their kind.
std::string refusal(const std::string& path, mode_t mode) {
    if (S_ISDIR(mode)) return "cannot copy " + path + ": " + system_text(EISDIR);
    return "cannot copy " + path + ": not a regular file (" + file_kind(mode) + ")";
}

// Device and inode reveal another file under the name, size and modification time (to the
// nanosecond) a write to the same one.
bool same_state(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::string open_source(const std::string& path, SourceFile& source) {
    source.path = path;
    RegularFile file = RegularFile::open(path);
    if (!file.is_open()) {
        // With a mode there is a file, but of a kind that is not copied; without one the open
        // failed and the error number tells why.
        if (const auto mode = file.refused_mode()) return refusal(path, *mode);
        return "cannot open " + path + ": " + system_text(file.error_number());
    }
    source.info = file.info();
    // The SourceFile owns the descriptor from here and closes it when it ends.
    source.handle = FileHandle(file.release());
    ::posix_fadvise(source.handle.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

std::string check_unchanged(const SourceFile& source, long long bytes_read) {
    struct stat now {};
    struct stat named {};
    // Both looks are needed. A file renamed over the path leaves the open one intact, so only stat
    // on the name shows it; the descriptor shows writes to the file being read. The byte count
    // catches a read that ended early or ran past the recorded size.
    const bool same = ::fstat(source.handle.get(), &now) == 0 && same_state(now, source.info) &&
                      ::stat(source.path.c_str(), &named) == 0 && same_state(named, source.info) &&
                      bytes_read == static_cast<long long>(source.info.st_size);
    if (same) return {};
    return source.path + " " + CHANGED_WHILE_COPYING;
}

std::string read_whole(const SourceFile& source, std::string& bytes) {
    bytes.resize(static_cast<std::size_t>(source.info.st_size));
    std::size_t done = 0;
    while (true) {
        // The recorded size is only a first guess, and reading goes on until pread returns 0. A
        // file of 100000 bytes fills the buffer, which grows to 165536, gets 0 from the next read
        // and is cut back to 100000. An empty file needs this room too, since a read of no bytes
        // tells nothing.
        if (done == bytes.size()) bytes.resize(bytes.size() + (1 << 16));
        const ssize_t n =
            ::pread(source.handle.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "cannot read " + source.path + ": " + system_text(errno);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return {};
}

}  // namespace orvanta
