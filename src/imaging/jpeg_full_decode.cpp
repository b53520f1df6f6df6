#include "imaging/jpeg_full_decode.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "imaging/jpeg_failure.h"
#include "imaging/photo_file.h"

namespace orvanta {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool starts_as_jpeg(std::FILE* file) {
    unsigned char magic[3] = {0, 0, 0};
    const bool jpeg = std::fread(magic, 1, 3, file) == 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
    std::rewind(file);
    return jpeg;
}

// Everything the decode allocates lives outside the jumps' frame.
struct Decode {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    std::uint8_t* pixels = nullptr;
    // Rows decoded but not yet turned into place.
    std::vector<std::uint8_t> band;
    ~Decode() {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
    }
};

constexpr int BAND_ROWS = 64;

// Where the stored pixel (sx, sy) of a photo lands upright: at
// out[first + sx * across + sy * down].
struct Turn {
    std::ptrdiff_t first, across, down;
};

std::optional<Turn> turn_for(int orientation, int width, int height) {
    const std::ptrdiff_t w = width, h = height;
    switch (orientation) {
        case 2: return Turn{w - 1, -1, w};                  // mirrored left to right
        case 3: return Turn{(h - 1) * w + w - 1, -1, -w};   // half a turn
        case 4: return Turn{(h - 1) * w, 1, -w};            // mirrored top to bottom
        case 5: return Turn{0, h, 1};                       // mirrored along the diagonal
        case 6: return Turn{h - 1, h, -1};                  // a quarter turn clockwise
        case 7: return Turn{(w - 1) * h + h - 1, -h, -1};  // mirrored along the other diagonal
        case 8: return Turn{(w - 1) * h, -h, 1};            // a quarter turn counter-clockwise
        default: return std::nullopt;
    }
}

// Puts `rows` stored rows from `first` on, held in `band`, into their upright
// places; a few columns at a time, so that a quarter turn writes along rows.
void place_band(const Turn& turn, const std::uint32_t* band, int width, int first, int rows, std::uint32_t* out) {
    constexpr int COLUMNS = 32;
    for (int from = 0; from < width; from += COLUMNS) {
        const int to = std::min(width, from + COLUMNS);
        for (int sx = from; sx < to; ++sx) {
            std::uint32_t* column = out + turn.first + sx * turn.across + first * turn.down;
            for (int r = 0; r < rows; ++r) column[r * turn.down] = band[static_cast<std::size_t>(r) * width + sx];
        }
    }
}

// `attach` points the decoder at the JPEG's bytes.
std::optional<FullImage> decode(const std::function<void(jpeg_decompress_struct&)>& attach, int orientation) {
    auto job = std::make_unique<Decode>();
    jpeg_decompress_struct& info = job->info;
    job->failure.attach(info);
    if (setjmp(job->failure.jump)) return std::nullopt;
    jpeg_create_decompress(&info);
    attach(info);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return std::nullopt;
    if (pixel_limit_problem(info.image_width, info.image_height)) return FullImage();
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const std::size_t stride = static_cast<std::size_t>(width) * FullImage::BYTES_PER_PIXEL;
    const std::optional<Turn> turn = turn_for(orientation, width, height);
    const bool sideways = orientation >= 5 && turn;
    job->pixels = sideways ? allocate_full_pixels(height, width) : allocate_full_pixels(width, height);
    if (!job->pixels) return FullImage();
    if (!turn) {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = job->pixels + stride * info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
        }
    } else {
        // A band of rows at a time, each turned into its place at once: the
        // photo is never held twice.
        job->band.resize(stride * BAND_ROWS);
        auto* out = reinterpret_cast<std::uint32_t*>(job->pixels);
        while (info.output_scanline < info.output_height) {
            const int first = static_cast<int>(info.output_scanline);
            int rows = 0;
            while (rows < BAND_ROWS && info.output_scanline < info.output_height) {
                JSAMPROW row = job->band.data() + stride * rows;
                rows += static_cast<int>(jpeg_read_scanlines(&info, &row, 1));
            }
            place_band(*turn, reinterpret_cast<const std::uint32_t*>(job->band.data()), width, first, rows, out);
        }
    }
    jpeg_finish_decompress(&info);
    if (job->failure.warned) return std::nullopt;
    std::uint8_t* pixels = job->pixels;
    job->pixels = nullptr;
    return sideways ? FullImage(height, width, pixels) : FullImage(width, height, pixels);
}

}  // namespace

std::optional<FullImage> decode_jpeg_full(const RegularFile& photo, int orientation) {
    // A descriptor of its own, closed with the stream; the file position is shared, so read from the start.
    const int fd = photo.is_open() ? ::dup(photo.fd()) : -1;
    std::unique_ptr<std::FILE, FileCloser> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!file) {
        if (fd >= 0) ::close(fd);
        return std::nullopt;
    }
    std::rewind(file.get());
    if (!starts_as_jpeg(file.get())) return std::nullopt;
    return decode([&file](jpeg_decompress_struct& info) { jpeg_stdio_src(&info, file.get()); }, orientation);
}

std::optional<FullImage> decode_jpeg_full_bytes(const std::string& bytes, int orientation) {
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8) {
        return std::nullopt;
    }
    return decode(
        [&bytes](jpeg_decompress_struct& info) {
            jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        },
        orientation);
}

}  // namespace orvanta
