#include "utils/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orvanta {

namespace {

// What a non-regular file is, in the words of a reason.
std::string kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a plain file";
}

std::string not_regular(mode_t mode) { return "it is " + kind_of(mode) + ", not a regular file"; }

}  // namespace

RegularFile::RegularFile(int fd, std::uint64_t size, std::string error)
    : _fd(fd), _size(size), _error(std::move(error)) {}

RegularFile RegularFile::open(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return RegularFile(-1, 0, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return RegularFile(-1, 0, not_regular(info.st_mode));
    // O_NONBLOCK: should the name have become a FIFO since, the open still returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return RegularFile(-1, 0, std::strerror(errno));
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string error = S_ISREG(info.st_mode) ? std::strerror(errno) : not_regular(info.st_mode);
        ::close(fd);
        return RegularFile(-1, 0, error);
    }
    // Reads of a regular file never wait anyway; readers that poll would be misled.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return RegularFile(fd, static_cast<std::uint64_t>(info.st_size), {});
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _size(other._size), _error(std::move(other._error)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = std::exchange(other._fd, -1);
        _size = other._size;
        _error = std::move(other._error);
    }
    return *this;
}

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
