#include "imaging/jpeg_full_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace orvanta {

namespace {

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned = false;
};

[[noreturn]] void on_error(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }

// Level -1 is a warning about the data (a truncated file, a bad marker): the
// general reader then decides; trace messages are ignored.
void on_message(j_common_ptr info, int level) {
    if (level < 0) reinterpret_cast<Failure*>(info->err)->warned = true;
}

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
    Failure failure{};
    std::uint8_t* pixels = nullptr;
    ~Decode() {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
    }
};

std::optional<FullImage> decode(std::FILE* file) {
    auto job = std::make_unique<Decode>();
    jpeg_decompress_struct& info = job->info;
    info.err = jpeg_std_error(&job->failure.manager);
    job->failure.manager.error_exit = on_error;
    job->failure.manager.emit_message = on_message;
    if (setjmp(job->failure.jump)) return std::nullopt;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return std::nullopt;
    if (static_cast<long long>(info.image_width) * info.image_height > MAX_FULL_PIXELS) return FullImage();
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const std::size_t stride = static_cast<std::size_t>(width) * FullImage::BYTES_PER_PIXEL;
    job->pixels = allocate_full_pixels(width, height);
    if (!job->pixels) return FullImage();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = job->pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (job->failure.warned) return std::nullopt;
    std::uint8_t* pixels = job->pixels;
    job->pixels = nullptr;
    return FullImage(width, height, pixels);
}

}  // namespace

std::optional<FullImage> decode_jpeg_full(const std::string& path, int orientation) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file || !starts_as_jpeg(file.get())) return std::nullopt;
    std::optional<FullImage> image = decode(file.get());
    if (!image || image->empty()) return image;
    return oriented(std::move(*image), orientation);
}

FullImage oriented(FullImage image, int orientation) {
    if (image.empty() || orientation < 2 || orientation > 8) return image;
    const int w = image.width(), h = image.height();
    const bool sideways = orientation >= 5;
    const int out_w = sideways ? h : w, out_h = sideways ? w : h;
    std::uint8_t* pixels = allocate_full_pixels(out_w, out_h);
    if (!pixels) return {};
    const auto* in = reinterpret_cast<const std::uint32_t*>(image.data());
    auto* out = reinterpret_cast<std::uint32_t*>(pixels);
    // The stored pixel that lands at (x, y) of the upright photo is
    // in[first + x * across + y * down].
    const std::ptrdiff_t last_row = static_cast<std::ptrdiff_t>(h - 1) * w;
    struct Walk {
        std::ptrdiff_t first, across, down;
    };
    const Walk walks[] = {
        {w - 1, -1, w},              // 2: mirrored left to right
        {last_row + w - 1, -1, -w},  // 3: half a turn
        {last_row, 1, -w},           // 4: mirrored top to bottom
        {0, w, 1},                   // 5: mirrored along the diagonal
        {last_row, -w, 1},           // 6: a quarter turn clockwise
        {last_row + w - 1, -w, -1},  // 7: mirrored along the other diagonal
        {w - 1, w, -1},              // 8: a quarter turn counter-clockwise
    };
    const Walk walk = walks[orientation - 2];
    // In tiles, so that a quarter turn reads the stored photo a cache line at a time.
    constexpr int TILE = 64;
    for (int ty = 0; ty < out_h; ty += TILE)
        for (int tx = 0; tx < out_w; tx += TILE)
            for (int y = ty; y < std::min(out_h, ty + TILE); ++y) {
                const std::uint32_t* from = in + walk.first + static_cast<std::ptrdiff_t>(y) * walk.down;
                std::uint32_t* to = out + static_cast<std::size_t>(y) * out_w;
                for (int x = tx; x < std::min(out_w, tx + TILE); ++x) to[x] = from[x * walk.across];
            }
    return FullImage(out_w, out_h, pixels);
}

}  // namespace orvanta
