#include "imaging/exif_thumbnail.h"

#include <unistd.h>

#include <cstdint>

#include "utils/regular_file.h"

namespace orvanta {
namespace {

// A TIFF structure inside `bytes` starting at `base`, read in its byte order.
class TiffView {
public:
    TiffView(std::string_view bytes, std::size_t base) : _bytes(bytes), _base(base) {
        if (base + 8 > bytes.size()) return;
        const std::string_view order = bytes.substr(base, 2);
        if (order != "II" && order != "MM") return;
        _little = order == "II";
        _ok = true;
    }
    bool ok() const { return _ok; }
    std::size_t base() const { return _base; }

    // Reads `n` bytes (2 or 4) at `at` from the TIFF's start; nothing past the end.
    std::optional<std::uint32_t> read(std::size_t at, int n) const {
        const std::size_t pos = _base + at;
        if (at > _bytes.size() || pos + n > _bytes.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            // The most significant byte goes in first, so little-endian data is walked backwards:
            // the bytes 12 01 give 0x0112.
            const auto byte = static_cast<std::uint8_t>(_bytes[pos + (_little ? n - 1 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    std::string_view _bytes;
    std::size_t _base = 0;
    bool _little = true;
    bool _ok = false;
};

struct IfdTags {
    std::optional<std::uint32_t> orientation, thumbnail_offset, thumbnail_length;
    std::uint32_t next = 0;
};

// The tags we want from the IFD at `offset`; nothing when it does not lie in the bytes.
std::optional<IfdTags> read_ifd(const TiffView& tiff, std::uint32_t offset) {
    const auto count = tiff.read(offset, 2);
    if (!count || *count > 1000) return std::nullopt;
    IfdTags tags;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::size_t entry = offset + 2 + 12 * static_cast<std::size_t>(i);
        const auto tag = tiff.read(entry, 2);
        // The type decides how much of the value field is read: a big-endian SHORT 6 is stored as
        // 00 06 00 00, and reading all four bytes would give 393216.
        const auto type = tiff.read(entry + 2, 2);
        if (!tag || !type) return std::nullopt;
        // SHORT values sit in the first two bytes of the value field, LONG ones fill it.
        const auto value = tiff.read(entry + 8, *type == 3 ? 2 : 4);
        if (!value) return std::nullopt;
        if (*tag == 0x0112) tags.orientation = value;
        if (*tag == 0x0201) tags.thumbnail_offset = value;
        if (*tag == 0x0202) tags.thumbnail_length = value;
    }
    // The link to the next IFD follows the last entry. If it lies past the bytes it counts as 0,
    // which ends the walk but keeps the tags already found.
    tags.next = tiff.read(offset + 2 + 12 * static_cast<std::size_t>(*count), 4).value_or(0);
    return tags;
}

std::optional<ExifThumbnailPlace> find_in_tiff(const TiffView& tiff) {
    const auto first = tiff.read(4, 4);
    if (!first) return std::nullopt;
    ExifThumbnailPlace place;
    std::uint32_t offset = *first;
    // IFD0 holds the orientation (and in some RAWs the thumbnail); IFD1 the thumbnail.
    for (int ifd = 0; ifd < 2 && offset != 0; ++ifd) {
        const auto tags = read_ifd(tiff, offset);
        if (!tags) return std::nullopt;
        // An orientation outside 1 to 8 is ignored and leaves the default of 1; the second IFD's
        // own orientation is not used.
        if (ifd == 0 && tags->orientation && *tags->orientation >= 1 && *tags->orientation <= 8) {
            place.orientation = static_cast<int>(*tags->orientation);
        }
        // Offset and length must come from the same IFD; if either is missing or the length is out
        // of range, the next IFD is tried.
        if (tags->thumbnail_offset && tags->thumbnail_length && *tags->thumbnail_length >= 4 &&
            *tags->thumbnail_length <= MAX_QUICK_THUMBNAIL_BYTES) {
            // TIFF offsets count from the TIFF's start. With the Exif block first in a JPEG, base
            // is 12, so a stored offset of 500 becomes 512 in the file.
            place.offset = tiff.base() + *tags->thumbnail_offset;
            place.length = *tags->thumbnail_length;
            return place;
        }
        offset = tags->next;
    }
    return std::nullopt;
}

std::uint32_t big_endian_16(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 8) |
           static_cast<std::uint8_t>(bytes[at + 1]);
}

// A start-of-frame marker (DHT and DAC share the range).
bool is_frame_marker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC;
}

// Calls visit(marker, at, end) for each marker segment of a JPEG after its
// start marker, `at` being the segment's first byte and `end` one past its last
// (which may lie past the bytes), until `visit` answers false, the scan starts
// or the bytes stop looking like segments.
template <class Visit>
void for_each_segment(std::string_view jpeg, Visit visit) {
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        const std::size_t length = big_endian_16(jpeg, at + 2);
        if (marker == 0xDA || length < 2 || !visit(marker, at, at + 2 + length)) return;
        at += 2 + length;
    }
}

// The APP1 Exif block of a JPEG: the TIFF structure it holds, which must end inside the block.
std::optional<ExifThumbnailPlace> find_in_jpeg(std::string_view head) {
    std::optional<ExifThumbnailPlace> found;
    for_each_segment(head, [&](std::uint8_t marker, std::size_t at, std::size_t end) {
        // A frame: the metadata blocks are behind us.
        if (is_frame_marker(marker)) return false;
        const std::size_t body = at + 4;
        if (marker != 0xE1 || end > head.size() || end - body < 6 + 8 ||
            head.substr(body, 6) != std::string_view("Exif\0\0", 6)) {
            return true;
        }
        const TiffView tiff(head.substr(0, end), body + 6);
        if (!tiff.ok()) return false;
        found = find_in_tiff(tiff);
        if (found && found->offset + found->length > end) found.reset();
        return false;
    });
    return found;
}

}  // namespace

std::optional<ExifThumbnailPlace> find_exif_thumbnail(std::string_view head) {
    if (head.size() >= 4 && static_cast<std::uint8_t>(head[0]) == 0xFF && static_cast<std::uint8_t>(head[1]) == 0xD8) {
        return find_in_jpeg(head);
    }
    const TiffView tiff(head, 0);
    return tiff.ok() ? find_in_tiff(tiff) : std::nullopt;
}

std::optional<PixelSize> jpeg_declared_size(std::string_view jpeg) {
    std::optional<PixelSize> size;
    if (jpeg.size() < 2 || static_cast<std::uint8_t>(jpeg[0]) != 0xFF ||
        static_cast<std::uint8_t>(jpeg[1]) != 0xD8) {
        return size;
    }
    for_each_segment(jpeg, [&](std::uint8_t marker, std::size_t at, std::size_t) {
        if (!is_frame_marker(marker)) return true;
        // Marker, length, sample precision, then the height and the width.
        if (at + 9 <= jpeg.size()) {
            size = PixelSize{static_cast<int>(big_endian_16(jpeg, at + 7)),
                             static_cast<int>(big_endian_16(jpeg, at + 5))};
        }
        return false;
    });
    return size;
}

std::optional<ExifThumbnail> read_exif_thumbnail(const std::string& path) {
    const RegularFile file = RegularFile::open(path);
    if (!file.is_open()) return std::nullopt;
    std::string head(QUICK_HEAD_BYTES, '\0');
    const ssize_t got = ::pread(file.fd(), head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto place = find_exif_thumbnail(head);
    const auto file_size = static_cast<std::size_t>(file.size());
    if (!place || place->offset >= file_size || place->length > file_size - place->offset)
        return std::nullopt;
    ExifThumbnail thumbnail{std::string(place->length, '\0'), place->orientation};
    if (place->offset + place->length <= head.size()) {
        thumbnail.jpeg = head.substr(place->offset, place->length);
    } else if (::pread(file.fd(), thumbnail.jpeg.data(), place->length, static_cast<off_t>(place->offset)) !=
               static_cast<ssize_t>(place->length)) {
        return std::nullopt;
    }
    const auto declared = jpeg_declared_size(thumbnail.jpeg);
    if (!declared || declared->width <= 0 || declared->height <= 0 ||
        pixel_limit_problem(declared->width, declared->height, MAX_QUICK_THUMBNAIL_PIXELS)) {
        return std::nullopt;
    }
    return thumbnail;
}

}  // namespace orvanta
