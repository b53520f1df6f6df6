#pragma once
// JPEG and TIFF bytes made by hand for the readers' tests: an EXIF block naming
// a thumbnail, small real JPEGs, and a JPEG whose frame header declares another
// size than its data holds (a decompression bomb: what an attacker sends).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include <vips/vips8>

namespace orvanta::testing::jpeg_bytes {

inline void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void entry(std::string& out, std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    if (type == 3) {
        put16(out, value);
        put16(out, 0);
    } else {
        put32(out, value);
    }
}

// A little-endian TIFF: IFD0 with the orientation, IFD1 naming a thumbnail of
// `length` bytes at `offset` from the TIFF's start. 56 bytes long.
inline std::string tiff(int orientation, std::uint32_t offset, std::uint32_t length) {
    std::string out = "II";
    put16(out, 42);
    put32(out, 8);
    put16(out, 1);
    entry(out, 0x0112, 3, static_cast<std::uint32_t>(orientation));
    put32(out, 26);
    put16(out, 2);
    entry(out, 0x0201, 4, offset);
    entry(out, 0x0202, 4, length);
    put32(out, 0);
    return out;
}
inline constexpr std::uint32_t TIFF_SIZE = 56;

// A JPEG of one colour per half: red on the left, blue on the right.
inline std::string halves_jpeg(int width, int height) {
    vips::VImage left = vips::VImage::black(width / 2, height, vips::VImage::option()->set("bands", 3)) +
                        std::vector<double>{255, 0, 0};
    vips::VImage right =
        vips::VImage::black(width - width / 2, height, vips::VImage::option()->set("bands", 3)) +
        std::vector<double>{0, 0, 255};
    vips::VImage image = left.join(right, VIPS_DIRECTION_HORIZONTAL).cast(VIPS_FORMAT_UCHAR);
    void* bytes = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(".jpg", &bytes, &size, vips::VImage::option()->set("Q", 95));
    std::string jpeg(static_cast<const char*>(bytes), size);
    g_free(bytes);
    return jpeg;
}

// An APP1 Exif block around `tiff_bytes` + `thumbnail`, after the start marker
// of `picture` (a whole JPEG); with no picture, an end marker follows the block.
inline std::string jpeg_with_exif(const std::string& tiff_bytes, const std::string& thumbnail,
                                  const std::string& picture = {}) {
    const std::string body = std::string("Exif\0\0", 6) + tiff_bytes + thumbnail;
    std::string out = "\xFF\xD8\xFF\xE1";
    out += static_cast<char>(((body.size() + 2) >> 8) & 0xFF);
    out += static_cast<char>((body.size() + 2) & 0xFF);
    return out + body + (picture.size() > 2 ? picture.substr(2) : std::string("\xFF\xD9"));
}

// `jpeg` with its frame header (the first SOF marker) saying width x height; the
// data stays that of the real, smaller picture. Throws when there is no frame header.
inline std::string declaring(std::string jpeg, int width, int height) {
    std::size_t at = 2;
    while (at + 9 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF) {
        const auto marker = static_cast<std::uint8_t>(jpeg[at + 1]);
        if (marker >= 0xC0 && marker <= 0xC3) {
            jpeg[at + 5] = static_cast<char>(height >> 8);
            jpeg[at + 6] = static_cast<char>(height & 0xFF);
            jpeg[at + 7] = static_cast<char>(width >> 8);
            jpeg[at + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        at += 2 + ((static_cast<std::uint8_t>(jpeg[at + 2]) << 8) | static_cast<std::uint8_t>(jpeg[at + 3]));
    }
    throw std::invalid_argument("no frame header in the JPEG");
}

// A camera-thumbnail bomb of about a kilobyte: a small real photo whose EXIF
// thumbnail declares 65375 x 57519 pixels (3.76 gigapixels) over 16 x 16 of data.
inline std::string exif_thumbnail_bomb() {
    const std::string thumbnail = declaring(halves_jpeg(16, 16), 65375, 57519);
    return jpeg_with_exif(tiff(1, TIFF_SIZE, static_cast<std::uint32_t>(thumbnail.size())), thumbnail,
                          halves_jpeg(64, 48));
}

}  // namespace orvanta::testing::jpeg_bytes
