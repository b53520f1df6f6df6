#pragma once
// What a file is on disk right now, cheaply: which file (device and inode), how
// long, and when its content last changed. Two equal states of one path mean,
// for all practical purposes, that nobody has written the file in between: a
// write changes the time or the size, and a replacement (a rename over it)
// changes the inode. Plain functions; any thread.

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace orvanta {

struct FileState {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    // A regular file (not a folder, a FIFO or a device).
    bool regular = true;

    friend bool operator==(const FileState&, const FileState&) = default;
};

FileState file_state_of(const struct stat& status);

// The state of the file `path` names (a symbolic link is followed); nothing when
// there is no such file or it cannot be looked at.
std::optional<FileState> file_state(const std::string& path);

}  // namespace orvanta
