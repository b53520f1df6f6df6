#include "copying/file_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace orvanta {
namespace {

std::string os_text(int error_number) { return std::generic_category().message(error_number); }

FileCopyResult failure(const std::string& what, int error_number) {
    return {false, what + ": " + os_text(error_number)};
}

// Closes the descriptor when the scope ends.
class FileHandle {
public:
    explicit FileHandle(int fd) : _fd(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (_fd >= 0) ::close(_fd);
    }
    int get() const { return _fd; }
    // Closes now and reports the result, which a write-back failure can turn into an error.
    int close_now() {
        const int result = ::close(_fd);
        _fd = -1;
        return result;
    }

private:
    int _fd;
};

// Errors that only say this way of copying is not available for these files.
bool way_unavailable(int error_number) {
    return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
           error_number == EOPNOTSUPP || error_number == EBADF;
}

// The ways of copying, fastest first. Each copies one piece from the current
// offsets and returns its length, 0 at the end, or -1 with errno set.
ssize_t copy_range_piece(int in, int out) {
    return ::copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
}

ssize_t sendfile_piece(int in, int out) { return ::sendfile(out, in, nullptr, 0x7ffff000); }

ssize_t read_write_piece(int in, int out) {
    static thread_local char buffer[1 << 17];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n <= 0) return n;
    for (ssize_t done = 0; done < n;) {
        const ssize_t written = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += written;
    }
    return n;
}

// Copies from the current offsets to the end of `in`. Every way moves both file
// offsets, so a fall-back goes on where the previous way stopped. Returns 0 or
// the error number.
int copy_contents(int in, int out, off_t expected_size) {
    using Way = ssize_t (*)(int, int);
    const Way ways[] = {copy_range_piece, sendfile_piece, read_write_piece};
    std::size_t way = 0;
    off_t copied = 0;
    while (true) {
        const ssize_t n = ways[way](in, out);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const bool last_way = way + 1 == std::size(ways);
        if (n == 0) {
            // Some special file systems report an empty file to the kernel's
            // ways; an early end is checked with the next way before it is believed.
            if (copied >= expected_size || last_way) return 0;
            ++way;
            continue;
        }
        if (last_way || !way_unavailable(errno)) return errno;
        ++way;
    }
}

std::string temporary_pattern(const fs::path& target) {
    // The name is kept short enough that a long target name still leaves room
    // for the hidden prefix and the random suffix.
    std::string name = target.filename().string().substr(0, 200);
    return (target.parent_path() / ("." + name + ".XXXXXX")).string();
}

}  // namespace

FileCopyResult copy_file_whole(const std::string& src, const std::string& dest) {
    FileHandle in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return failure("cannot open " + src, errno);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return failure("cannot read " + src, errno);
    if (S_ISDIR(info.st_mode)) return failure("cannot copy " + src, EISDIR);
    if (!S_ISREG(info.st_mode)) return {false, "cannot copy " + src + ": not a regular file"};
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    const fs::path target(dest);
    const fs::path folder = target.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) return {false, "cannot create the folder " + folder.string() + ": " + ec.message()};
    }

    std::string temp = temporary_pattern(target);
    FileHandle out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) return failure("cannot write in " + (folder.empty() ? "." : folder.string()), errno);

    auto give_up = [&](const std::string& what, int error_number) {
        ::unlink(temp.c_str());
        return failure(what, error_number);
    };
    if (const int error_number = copy_contents(in.get(), out.get(), info.st_size)) {
        return give_up("cannot copy " + src + " to " + dest, error_number);
    }
    if (::fchmod(out.get(), info.st_mode & 07777) != 0)
        return give_up("cannot set the permissions of " + dest, errno);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0) return give_up("cannot set the times of " + dest, errno);
    if (out.close_now() != 0) return give_up("cannot write " + dest, errno);
    if (::rename(temp.c_str(), dest.c_str()) != 0) return give_up("cannot replace " + dest, errno);
    return {true, {}};
}

}  // namespace orvanta
