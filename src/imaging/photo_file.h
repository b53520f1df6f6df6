#pragma once
// The checks that every reader of a photo makes before it decodes anything:
// the file is a regular file, opened so that nothing else under a photo's name
// can make a reader wait (utils/regular_file.h), and the pixel count that the
// header declares is within MAX_PHOTO_PIXELS. A few kilobytes of file can
// declare any size, and decoders allocate for the declared size: a JPEG of
// 80 KB that says 30000 x 30000 would take 2.7 GB as 8-bit RGB.
//
// Any thread. A refused photo is logged as a warning, "Cannot read photo
// {path}: {reason}", at each attempt.

#include <optional>
#include <string>

#include "utils/regular_file.h"

namespace orvanta {

// The largest photo any view or the analysis decodes: 250 megapixels take a
// gigabyte at the loupe's four bytes a pixel.
inline constexpr long long MAX_PHOTO_PIXELS = 250'000'000;

// No photo file within the ceiling is larger than its pixels at 16 bits a channel
// would need without compression.
inline constexpr std::uint64_t MAX_PHOTO_FILE_BYTES = 2 * static_cast<std::uint64_t>(MAX_PHOTO_PIXELS);

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Nothing when a picture of width x height has at most `limit` pixels (a side
// that is not positive counts as none); otherwise why it may not be decoded
// ("it declares 30000 x 30000 pixels, more than the 250-megapixel limit").
std::optional<std::string> pixel_limit_problem(long long width, long long height,
                                               long long limit = MAX_PHOTO_PIXELS);

// The photo at `path` opened for reading; nothing, with the reason logged, when
// it is not a regular file or cannot be opened.
std::optional<RegularFile> open_photo_file(const std::string& path);

// Logs "Cannot read photo {path}: {reason}" as a warning.
void log_refused_photo(const std::string& path, const std::string& reason);

}  // namespace orvanta
