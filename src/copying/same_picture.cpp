/*
 * Decides whether two open files show the same picture, choosing the comparison by the ending of
 * the name it is given. TIFFs have their decoded pixels compared through libvips; JPEG, PNG and
 * WebP files are read whole, stripped of metadata by picture_part and compared as strings;
 * anything else is compared piece by piece. The helpers return an empty optional for "no verdict",
 * and the whole bytes then decide. Reads use pread, which leaves the descriptors' offsets alone;
 * the TIFF path is the one that moves them.
 */
#include "copying/same_picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vips/vips8>

#include "imaging/image_loader.h"
#include "utils/file_operations.h"

namespace orvanta {
namespace {

// A photo bigger than this is compared byte for byte, without reading it into memory.
constexpr off_t LARGEST_PARSED = off_t{1} << 30;
// The pixel ceiling of the views: a larger TIFF is compared byte for byte instead of decoded.
constexpr double MOST_PIXELS = 250e6;
// One step of same_bytes, which holds two such buffers: 2 MB of memory whatever the size of the
// files.
constexpr std::size_t PIECE = 1 << 20;

// The cast matters where char is signed: 0xFF would otherwise turn negative and spoil the
// comparisons and shifts made with it.
unsigned byte_at(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

// Goes on after short reads, so a result below `size` means that the file ended there; -1 is a
// read error.
ssize_t read_at(int fd, char* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

off_t size_of(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : -1;
}

bool same_bytes(int a, int b) {
    const off_t size = size_of(a);
    // Files of different sizes are told apart without reading them. A failed size of `b` is -1 and
    // cannot equal `size` here.
    if (size < 0 || size != size_of(b)) return false;
    std::string piece_a(PIECE, '\0');
    std::string piece_b(PIECE, '\0');
    for (off_t offset = 0; offset < size; offset += static_cast<off_t>(PIECE)) {
        const ssize_t n = read_at(a, piece_a.data(), PIECE, offset);
        // The last piece may be short: a 2.5 MB file gives 1, 1 and 0.5 MB. No bytes before `size`
        // is reached means an error or a file that shrank, which counts as different. Two empty
        // files never get here and are the same.
        if (n <= 0 || read_at(b, piece_b.data(), PIECE, offset) != n) return false;
        if (std::memcmp(piece_a.data(), piece_b.data(), static_cast<std::size_t>(n)) != 0) return false;
    }
    return true;
}

bool read_all(int fd, std::string& bytes) {
    const off_t size = size_of(fd);
    if (size < 0 || size > LARGEST_PARSED) return false;
    bytes.resize(static_cast<std::size_t>(size));
    // A file that shrank since its size was taken gives fewer bytes and fails here, so a buffer
    // ending in zeros is never parsed.
    return read_at(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(size);
}

// The segments of a JPEG up to its first scan without APPn (EXIF, XMP, ICC...)
// and COM, then everything from the scan on (the scans and what follows).
std::optional<std::string> jpeg_picture(const std::string& b) {
    if (b.size() < 4 || byte_at(b, 0) != 0xFF || byte_at(b, 1) != 0xD8) return std::nullopt;
    std::string picture = b.substr(0, 2);
    std::size_t pos = 2;
    // Four bytes cover a marker and its length. Running out of them before a scan means that the
    // file does not parse.
    while (pos + 4 <= b.size()) {
        if (byte_at(b, pos) != 0xFF) return std::nullopt;
        const unsigned marker = byte_at(b, pos + 1);
        // A fill byte: moving on by one lets the next 0xFF start the marker. Fill bytes are not
        // copied, so FF FF DB and FF DB give the same picture.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xD9) return picture + b.substr(pos);
        // These markers stand alone; reading a length after them would take the next segment's
        // bytes for one.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            picture += b.substr(pos, 2);
            pos += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's: 00 43 is 67, so the segment
        // ends at pos + 69. A value below 2 is impossible and rejected below.
        const std::size_t length = byte_at(b, pos + 2) << 8 | byte_at(b, pos + 3);
        const std::size_t end = pos + 2 + length;
        if (length < 2 || end > b.size()) return std::nullopt;
        const bool metadata = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        // Compressed scan data has no segment lengths to follow, so the walk stops and keeps the
        // rest whole.
        if (marker == 0xDA) return picture + b.substr(pos);
        if (!metadata) picture += b.substr(pos, end - pos);
        pos = end;
    }
    return std::nullopt;
}

// Needs four bytes from `i`; kept_chunks sees to that by asking for 8 bytes before it reads a
// header. 00 01 02 03 gives 66051.
std::size_t big_endian_32(const std::string& b, std::size_t i) {
    return std::size_t{byte_at(b, i)} << 24 | byte_at(b, i + 1) << 16 | byte_at(b, i + 2) << 8 |
           byte_at(b, i + 3);
}

std::size_t little_endian_32(const std::string& b, std::size_t i) {
    return std::size_t{byte_at(b, i + 3)} << 24 | byte_at(b, i + 2) << 16 | byte_at(b, i + 1) << 8 |
           byte_at(b, i);
}

// Walks the chunks from `pos` (8 bytes of header each: name and length, in the
// order `header` reads them) and keeps those whose name `kept` accepts; what
// follows the last whole chunk is kept as it is.
template <class Header, class Kept>
std::optional<std::string> kept_chunks(const std::string& b, std::size_t pos, std::string picture,
                                       Header header, Kept kept) {
    while (pos + 8 <= b.size()) {
        const auto [name, end] = header(b, pos);
        // A chunk that claims more than the file holds makes the file unparsed. `end < pos`
        // catches a sum that wrapped where std::size_t has 32 bits.
        if (end > b.size() || end < pos) return std::nullopt;
        if (kept(name)) picture += b.substr(pos, end - pos);
        pos = end;
    }
    // `pos` is at most b.size() here, so substr cannot throw; at exactly the end it adds nothing.
    return picture + b.substr(pos);
}

std::optional<std::string> png_picture(const std::string& b) {
    static const std::string signature("\x89PNG\r\n\x1a\n", 8);
    if (b.compare(0, signature.size(), signature) != 0) return std::nullopt;
    // A chunk takes 12 bytes beside its data: an IHDR of 13 bytes ends 25 bytes after its start.
    // Colour profile chunks (iCCP) are kept, so a changed profile makes another picture, unlike in
    // a JPEG.
    return kept_chunks(
        b, signature.size(), signature,
        [](const std::string& bytes, std::size_t pos) {
            // length, name, data, CRC
            return std::pair(bytes.substr(pos + 4, 4), pos + 12 + big_endian_32(bytes, pos));
        },
        [](const std::string& name) {
            return name != "tEXt" && name != "zTXt" && name != "iTXt" && name != "tIME" && name != "eXIf";
        });
}

std::optional<std::string> webp_picture(const std::string& b) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WEBP") != 0) return std::nullopt;
    // The RIFF size in bytes 4 to 7 is left out because it changes when metadata is added. VP8X is
    // dropped for the same reason: its flags tell which metadata chunks the file has.
    return kept_chunks(
        b, 12, "WEBP",
        [](const std::string& bytes, std::size_t pos) {
            // name, length, data padded to an even length
            const std::size_t length = little_endian_32(bytes, pos + 4);
            // The length in the header does not count the padding: 5 bytes of data take 8 + 5 + 1
            // = 14.
            return std::pair(bytes.substr(pos, 4), pos + 8 + length + (length & 1));
        },
        [](const std::string& name) { return name != "VP8X" && name != "EXIF" && name != "XMP "; });
}

std::optional<bool> same_tiff_pixels(int a, int b) {
    if (!init_image_library()) return std::nullopt;
    try {
        auto open = [](int fd) {
            // The source shares the descriptor's offset, which a copy may have moved.
            ::lseek(fd, 0, SEEK_SET);
            return vips::VImage::new_from_source(
                vips::VSource::new_from_descriptor(fd), "",
                vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        };
        const vips::VImage first = open(a);
        const vips::VImage second = open(b);
        // Must come before the comparison: libvips brings images of unequal size, bands or format
        // into line by itself, which could hide the difference.
        if (first.width() != second.width() || first.height() != second.height() ||
            first.bands() != second.bands() || first.format() != second.format()) {
            return false;
        }
        // The product is taken in double because it could overflow an int. 20000 x 12500 is
        // exactly the ceiling and still decoded.
        if (double(first.width()) * first.height() > MOST_PIXELS) return std::nullopt;
        // libvips gives 255 for each equal band value and 0 for an unequal one, so a minimum of
        // 255 means that every value of every pixel matches.
        return (first == second).min() == 255.0;
    } catch (const vips::VError&) {
        // libvips gathers its error texts in a buffer; left there, this one would turn up in a
        // later, unrelated error.
        vips_error_clear();
        return std::nullopt;
    }
}

}  // namespace

std::string picture_part(const std::string& bytes, const std::string& name) {
    const std::string ending = lowercase_ending(name);
    std::optional<std::string> picture;
    if (ending == ".jpg" || ending == ".jpeg")
        picture = jpeg_picture(bytes);
    else if (ending == ".png")
        picture = png_picture(bytes);
    else if (ending == ".webp")
        picture = webp_picture(bytes);
    return picture ? *picture : bytes;
}

bool same_picture(int photo_fd, int found_fd, const std::string& name) {
    const std::string ending = lowercase_ending(name);
    if (ending == ".tif" || ending == ".tiff") {
        // The condition tests whether there is a verdict, not its value: a verdict of "different"
        // is returned too, and only an empty one goes on to the bytes.
        if (const std::optional<bool> same = same_tiff_pixels(photo_fd, found_fd)) return *same;
        return same_bytes(photo_fd, found_fd);
    }
    // Keep these endings in step with picture_part: one that is missing here never reaches its
    // parser.
    if (ending != ".jpg" && ending != ".jpeg" && ending != ".png" && ending != ".webp")
        return same_bytes(photo_fd, found_fd);
    std::string photo;
    std::string found;
    if (!read_all(photo_fd, photo) || !read_all(found_fd, found)) return same_bytes(photo_fd, found_fd);
    return picture_part(photo, name) == picture_part(found, name);
}

}  // namespace orvanta
