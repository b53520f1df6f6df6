#pragma once
// A file descriptor that is closed when its owner ends (moved, never copied),
// and the two small helpers that the copy's file and folder handling share.
// Used on whichever thread owns the descriptor.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orvanta {

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : _fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            reset();
            _fd = std::exchange(other._fd, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { reset(); }

    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }
    void reset() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    // Closes now and gives close's result, which a failed write-back can turn into an error.
    int close_now() { return ::close(std::exchange(_fd, -1)); }

private:
    int _fd = -1;
};

// The operating system's text for an error number.
inline std::string system_text(int error_number) { return std::generic_category().message(error_number); }

// Writes all of `bytes` at the descriptor's offset; false with errno set when it cannot.
inline bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace orvanta
