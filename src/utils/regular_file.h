#pragma once
// A file opened for reading only when it is a regular file. Anything else under
// a file's name (a FIFO, a device, a socket, a folder) is refused at once with
// the reason, never opened in a way that could wait: opening a FIFO for reading
// waits for a writer, reading a device may never end.
//
// The name is looked at first, so that a device is not even opened (opening some
// has effects of its own); the opened descriptor is then checked again, because
// the name may have been swapped in between. Readers that hand the file to a
// library give it the descriptor (or bytes read from it), never the name again.
// Links are followed: a photo may be a link to one.
//
// A plain value owning its descriptor; one thread at a time, any thread.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta {

class RegularFile {
public:
    // Never blocks. On failure is_open() is false and error() says why.
    static RegularFile open(const std::string& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool is_open() const { return _fd >= 0; }
    int fd() const { return _fd; }
    // Gives the descriptor to the caller, who closes it.
    int release();
    // The size when it was opened.
    std::uint64_t size() const { return static_cast<std::uint64_t>(_info.st_size); }
    // The file as it was when it was opened (what fstat said).
    const struct stat& info() const { return _info; }
    // Why the file could not be opened ("it is a FIFO, not a regular file", "No such
    // file or directory"); empty when it is open.
    const std::string& error() const { return _error; }
    // When it could not be opened: the system's error number, or 0 when it is
    // no regular file, and then its mode says what it is.
    int error_number() const { return _errno; }
    std::optional<mode_t> refused_mode() const { return _refused_mode; }

    // The whole file, read from its start whatever the descriptor's position;
    // nothing when it holds more than `max_bytes` or cannot be read.
    std::optional<std::string> read_all(std::uint64_t max_bytes) const;

private:
    RegularFile() = default;
    static RegularFile failed(int error_number);
    static RegularFile refused(mode_t mode);

    int _fd = -1;
    struct stat _info {};
    std::string _error;
    int _errno = 0;
    std::optional<mode_t> _refused_mode;
};

// What a file that is not a regular one is, in the words of a reason ("a FIFO",
// "a folder").
std::string file_kind(mode_t mode);

}  // namespace orvanta
