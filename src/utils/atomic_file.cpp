#include "utils/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvanta {
namespace {

std::string system_error_text(const std::string& what) { return what + ": " + std::strerror(errno); }

bool write_all(int fd, const std::string& content) {
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The file a path finally names: a symbolic link is followed (link by link, so
// that a link to a file not yet made still gives its target), and the target is
// replaced rather than the link.
fs::path final_target(const fs::path& path) {
    fs::path current = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(current, ec)); ++hops) {
        const fs::path link = fs::read_symlink(current, ec);
        if (ec) break;
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return current;
}

// Ends the writing of `fd` (the file at `path`): flushed to disk when the writing
// went well (`ok`), closed in any case. The first failure sets `error`; the
// state of the flushed file goes to `written` when given.
bool flush_and_close(int fd, const std::string& path, bool ok, std::string& error, FileState* written) {
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = system_error_text("cannot flush " + path);
    }
    struct stat status {};
    if (ok && written && ::fstat(fd, &status) == 0) *written = file_state_of(status);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = system_error_text("cannot close " + path);
    }
    return ok;
}

// Rewrites the file where it stands: used only when no temporary file can be
// made beside it (a folder the user may not write to, holding a file they may).
// Not atomic, but flushed before it returns.
bool rewrite_in_place(const std::string& path, const std::string& content, std::string& error,
                      FileState* written) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = system_error_text("cannot open " + path);
        return false;
    }
    bool ok = write_all(fd, content);
    if (!ok) error = system_error_text("cannot write " + path);
    if (ok && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        ok = false;
        error = system_error_text("cannot truncate " + path);
    }
    return flush_and_close(fd, path, ok, error, written);
}

}  // namespace

bool write_file_atomically(const std::string& requested_path, const std::string& content, std::string& error,
                           bool* rewritten_in_place, FileState* written) {
    if (rewritten_in_place) *rewritten_in_place = false;
    const fs::path target = final_target(requested_path);
    const std::string path = target.string();
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::path temp_name = ".";
    temp_name += target.filename();
    temp_name += ".XXXXXX";
    std::string temp = (folder / temp_name).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int cause = errno;
        struct stat existing {};
        if ((cause == EACCES || cause == EPERM || cause == EROFS) && ::stat(path.c_str(), &existing) == 0 &&
            S_ISREG(existing.st_mode)) {
            if (rewritten_in_place) *rewritten_in_place = true;
            return rewrite_in_place(path, content, error, written);
        }
        errno = cause;
        error = system_error_text("cannot create a temporary file beside " + path);
        return false;
    }
    // Keep the permission bits of the file we replace, but never lock its owner
    // out of it; a new file gets the usual ones for a user document.
    struct stat existing {};
    const mode_t mode =
        ::stat(path.c_str(), &existing) == 0 ? ((existing.st_mode & 07777) | S_IRUSR | S_IWUSR) : 0644;
    ::fchmod(fd, mode);

    bool ok = write_all(fd, content);
    if (!ok) error = system_error_text("cannot write " + path);
    // A rename keeps the file's inode, size and time: the state taken now is the
    // state of the target.
    ok = flush_and_close(fd, path, ok, error, written);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = system_error_text("cannot replace " + path);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    sync_folder(target.parent_path());
    return true;
}

}  // namespace orvanta
