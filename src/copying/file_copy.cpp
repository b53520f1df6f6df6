#include "copying/file_copy.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "copying/copy_hook.h"
#include "copying/file_copy_jpeg.h"

namespace orvanta {
namespace {

// Errors that only say this way of copying is not available for these files.
bool way_unavailable(int error_number) {
    return error_number == EXDEV || error_number == ENOSYS || error_number == EINVAL ||
           error_number == EOPNOTSUPP || error_number == EBADF;
}

// The ways of copying, fastest first. Each copies one piece from `offset` in
// `in` (which it moves on) to the current offset of `out`, and returns its
// length, 0 at the end, or -1 with errno set.
ssize_t copy_range_piece(int in, off_t& offset, int out) {
    loff_t from = offset;
    const ssize_t n = ::copy_file_range(in, &from, out, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) offset = from;
    return n;
}

ssize_t sendfile_piece(int in, off_t& offset, int out) { return ::sendfile(out, in, &offset, 0x7ffff000); }

ssize_t read_write_piece(int in, off_t& offset, int out) {
    static thread_local char buffer[1 << 17];
    const ssize_t n = ::pread(in, buffer, sizeof buffer, offset);
    if (n <= 0) return n;
    if (!write_all(out, std::string_view(buffer, static_cast<std::size_t>(n)))) return -1;
    offset += n;
    return n;
}

// Copies `in` from the offset `copied` to the end. A fall-back goes on where the
// previous way stopped. Returns 0 or the error number; `copied` tells where it stopped.
int copy_contents(int in, int out, off_t expected_size, off_t& copied) {
    using Way = ssize_t (*)(int, off_t&, int);
    const Way ways[] = {copy_range_piece, sendfile_piece, read_write_piece};
    std::size_t way = 0;
    while (true) {
        const ssize_t n = ways[way](in, copied, out);
        if (n > 0) continue;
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

std::string failure(const std::string& what, int error_number) {
    return what + ": " + system_text(error_number);
}

// A JPEG's copy with the decision written into its header alone, the rest
// copied from the photo after the header. False, with nothing written, when the
// header cannot be taken apart or exiv2 did not end its new header with the
// photo's scan header as it was (the whole file then goes through exiv2, which
// reports what is wrong); otherwise `error` tells of a failed write.
bool write_jpeg_with_decision(const SourceFile& source, int out, const std::string& dest,
                              const XmpDecision& decision, long long& bytes_read, std::string& error) {
    JpegHeader header;
    if (!read_jpeg_header(source, header)) return false;
    std::string with_decision;
    if (!embed_decision(header.bytes, dest, decision, with_decision).empty()) return false;
    const std::string_view scan_header = std::string_view(header.bytes).substr(header.scan_start);
    if (!std::string_view(with_decision).ends_with(scan_header)) return false;
    if (!write_all(out, with_decision)) {
        error = failure("cannot write " + dest, errno);
        return true;
    }
    auto copied = static_cast<off_t>(header.bytes.size());
    if (const int error_number = copy_contents(source.handle.get(), out, source.info.st_size, copied))
        error = failure("cannot copy " + source.path + " to " + dest, error_number);
    bytes_read = copied;
    return true;
}

// The photo's contents with the decision written in, or as they are when that
// fails (`xmp_error` then says why). Returns the bytes read, or -1 with `error` set.
long long write_with_decision(const SourceFile& source, int out, const std::string& dest,
                              const XmpDecision& decision, std::string& xmp_error, std::string& error) {
    if (long long jpeg_read = 0; write_jpeg_with_decision(source, out, dest, decision, jpeg_read, error))
        return error.empty() ? jpeg_read : -1;
    std::string photo;
    if (std::string failed = read_whole(source, photo); !failed.empty()) {
        error = failed;
        return -1;
    }
    std::string with_decision;
    xmp_error = embed_decision(photo, dest, decision, with_decision);
    if (!write_all(out, xmp_error.empty() ? with_decision : photo)) {
        error = failure("cannot write " + dest, errno);
        return -1;
    }
    return static_cast<long long>(photo.size());
}

}  // namespace

std::string write_copy(const SourceFile& source, TemporaryFile& temporary, const std::string& dest,
                       const XmpDecision* decision, std::string& xmp_error) {
    const int out = temporary.fd();
    long long bytes_read = 0;
    if (decision && embeds_xmp(dest)) {
        std::string error;
        bytes_read = write_with_decision(source, out, dest, *decision, xmp_error, error);
        if (bytes_read < 0) return error;
    } else {
        off_t copied = 0;
        if (const int error_number = copy_contents(source.handle.get(), out, source.info.st_size, copied))
            return failure("cannot copy " + source.path + " to " + dest, error_number);
        bytes_read = copied;
    }
    run_copy_hook(CopyStage::read, source.path);
    if (::fchmod(out, source.info.st_mode & 07777) != 0)
        return failure("cannot set the permissions of " + dest, errno);
    const struct timespec times[2] = {source.info.st_atim, source.info.st_mtim};
    if (::futimens(out, times) != 0) return failure("cannot set the times of " + dest, errno);
    if (::fsync(out) != 0) return failure("cannot write " + dest, errno);
    return check_unchanged(source, bytes_read);
}

}  // namespace orvanta
