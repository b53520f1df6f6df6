#include "utils/damaged_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace orvanta {
namespace {

std::string damaged_name(const std::string& path, int number) {
    return path + ".damaged" + (number == 1 ? std::string() : "." + std::to_string(number));
}

// Renames `from` to `to` unless `to` exists; 0 or the errno of the failure
// (EEXIST when `to` is taken). A file system without an atomic no-replace rename
// gets a hard link and an unlink, and one without hard links a look first.
int move_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV) return errno;
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void sync_folder_of(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

SetAside set_damaged_file_aside(const std::string& path) {
    for (int number = 1; number <= MAX_DAMAGED_COPIES; ++number) {
        const std::string target = damaged_name(path, number);
        const int error = move_without_replacing(path, target);
        if (error == EEXIST) continue;
        if (error != 0) return {"", std::strerror(error)};
        sync_folder_of(path);
        return {target, ""};
    }
    return {"", std::to_string(MAX_DAMAGED_COPIES) + " damaged copies are kept already"};
}

}  // namespace orvanta
