/*
 * Walks from the destination down to the copy's folder, holding an open handle at each step. Every
 * name is made and opened relative to the handle above it, so swapping a folder higher up the path
 * for a link cannot redirect the steps below.
 */
#include "copying/destination_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "copying/temporary_file.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool is_link(int parent_fd, const std::string& name) {
    struct stat info {};
    return ::fstatat(parent_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// Opens (making it first when missing) the folder `name` in `parent_fd`.
FileHandle open_below(int parent_fd, const std::string& name, const fs::path& shown, std::string& error) {
    bool made = false;
    if (::mkdirat(parent_fd, name.c_str(), 0777) == 0) {
        // EEXIST is no error yet: the name may be a folder, a file or a link, and the open below
        // tells which.
        made = true;
    } else if (errno != EEXIST) {
        error = "cannot create the folder " + shown.string() + ": " + system_text(errno);
        return {};
    }
    FileHandle folder(::openat(parent_fd, name.c_str(), FOLDER_FLAGS | O_NOFOLLOW));
    if (!folder.valid()) {
        // Saved first, because the fstatat in is_link can overwrite errno.
        const int cause = errno;
        error = is_link(parent_fd, name)
                    ? "the folder " + shown.string() +
                          " in the destination is a symbolic link; nothing is written through it"
                    : "cannot open the folder " + shown.string() + ": " + system_text(cause);
        return {};
    }
    // Flushes the parent only when this call made the entry; a folder that stood already costs no
    // sync.
    if (made) sync_folder(parent_fd);
    return folder;
}

}  // namespace

FileHandle open_folder(const std::string& folder, std::string& error) {
    FileHandle handle(::open(folder.empty() ? "." : folder.c_str(), FOLDER_FLAGS));
    if (!handle.valid()) error = "cannot open the folder " + folder + ": " + system_text(errno);
    return handle;
}

FileHandle open_destination_folder(const std::string& destination, const std::string& relative,
                                   std::string& error) {
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) {
        error = "cannot create the folder " + destination + ": " + ec.message();
        return {};
    }
    FileHandle folder = open_folder(destination, error);
    fs::path shown = destination;
    for (const fs::path& part : fs::path(relative)) {
        if (!folder.valid()) break;
        // A trailing slash gives an empty last part, which names no folder.
        if (part.empty() || part == ".") continue;
        shown /= part;
        // The parent's handle stays open until the child's replaces it. After a failure the handle
        // is invalid, and the check above ends the walk with `error` kept.
        folder = open_below(folder.get(), part.string(), shown, error);
    }
    return folder;
}

}  // namespace orvanta
