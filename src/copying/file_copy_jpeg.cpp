#include "copying/file_copy_jpeg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvanta {
namespace {

constexpr unsigned char MARKER = 0xFF;
constexpr unsigned char SOI = 0xD8;
constexpr unsigned char SOS = 0xDA;
// The first read; most headers end well within it.
constexpr std::size_t FIRST_READ = std::size_t{64} << 10;

// Markers without a length (TEM, RSTn, SOI, EOI) and the stuffed zero: none
// belongs between SOI and the first scan.
bool stands_alone(unsigned char marker) {
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// Reads `bytes.size()` bytes from `offset` on, or fewer at the file's end; false on an error.
bool read_at(int fd, std::string& bytes, std::size_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

}  // namespace

JpegHeaderScan scan_jpeg_header(std::string_view bytes) {
    const auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 2) return {0, 0, 2};
    if (at(0) != MARKER || at(1) != SOI) return {};
    std::size_t pos = 2;
    while (pos < MAX_JPEG_HEADER_BYTES) {
        if (pos >= bytes.size()) return {0, 0, pos + 1};
        if (at(pos) != MARKER) return {};
        while (pos < bytes.size() && at(pos) == MARKER) ++pos;
        // The marker and its length.
        if (pos + 3 > bytes.size()) return {0, 0, pos + 3};
        const unsigned char marker = at(pos);
        if (stands_alone(marker)) return {};
        const std::size_t length = std::size_t{at(pos + 1)} << 8 | at(pos + 2);
        if (length < 2) return {};
        const std::size_t end = pos + 1 + length;
        if (end > MAX_JPEG_HEADER_BYTES) return {};
        if (marker == SOS) {
            if (end > bytes.size()) return {0, 0, end};
            return {end, pos - 1, 0};
        }
        pos = end;
    }
    return {};
}

bool read_jpeg_header(const SourceFile& source, JpegHeader& header) {
    const auto size = static_cast<std::size_t>(source.info.st_size);
    header.bytes.clear();
    std::size_t wanted = std::min(size, FIRST_READ);
    while (true) {
        const std::size_t had = header.bytes.size();
        std::string more(wanted - had, '\0');
        if (!read_at(source.handle.get(), more, had)) return false;
        header.bytes += more;
        const JpegHeaderScan scan = scan_jpeg_header(header.bytes);
        if (scan.length > 0) {
            header.bytes.resize(scan.length);
            header.scan_start = scan.scan_start;
            return true;
        }
        // A file that ended early, or bytes beyond its size as seen at the opening, are never waited for.
        if (scan.needed == 0 || scan.needed > size || header.bytes.size() < wanted || wanted == size)
            return false;
        const std::size_t next = std::min({size, MAX_JPEG_HEADER_BYTES, std::max(scan.needed, 2 * wanted)});
        if (next <= wanted) return false;
        wanted = next;
    }
}

}  // namespace orvanta
