#include "utils/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvanta {

std::string file_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a plain file";
}

RegularFile RegularFile::failed(int error_number) {
    RegularFile file;
    file._errno = error_number;
    file._error = std::strerror(error_number);
    return file;
}

RegularFile RegularFile::refused(mode_t mode) {
    RegularFile file;
    file._refused_mode = mode;
    file._error = "it is " + file_kind(mode) + ", not a regular file";
    return file;
}

RegularFile RegularFile::open(const std::string& path) {
    struct stat info {};
    // A socket cannot be opened at all, and opening a device can have effects of
    // its own: the kind is learnt from the name first.
    if (::stat(path.c_str(), &info) != 0) return failed(errno);
    if (!S_ISREG(info.st_mode)) return refused(info.st_mode);
    // O_NONBLOCK: should the name have become a FIFO since, the open still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return failed(errno);
    // The name may have been given to something else between the look and the opening.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        RegularFile file = S_ISREG(info.st_mode) ? failed(errno) : refused(info.st_mode);
        ::close(fd);
        return file;
    }
    // Reads of a regular file never wait anyway; readers that poll would be misled.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    RegularFile file;
    file._fd = fd;
    file._info = info;
    return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : _fd(std::exchange(other._fd, -1)),
      _info(other._info),
      _error(std::move(other._error)),
      _errno(other._errno),
      _refused_mode(other._refused_mode) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _info = other._info;
        _error = std::move(other._error);
        _errno = other._errno;
        _refused_mode = other._refused_mode;
    }
    return *this;
}

int RegularFile::release() { return std::exchange(_fd, -1); }

RegularFile::~RegularFile() {
    if (_fd >= 0) ::close(_fd);
}

std::optional<std::string> RegularFile::read_all(std::uint64_t max_bytes) const {
    struct stat info {};
    if (_fd < 0 || ::fstat(_fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // The file shrank under us: what it holds now.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace orvanta
