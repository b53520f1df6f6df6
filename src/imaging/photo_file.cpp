/*
 * Judges a picture's declared dimensions before decoding and opens photo files, turning a failed
 * open into a logged warning and an empty result.
 */
#include "imaging/photo_file.h"

#include <algorithm>

#include "utils/logger.h"

namespace orvanta {

std::optional<std::string> pixel_limit_problem(long long width, long long height, long long limit) {
    // Either side alone past the limit keeps the product from overflowing.
    if (width <= limit && height <= limit && std::max(width, 0LL) * std::max(height, 0LL) <= limit) {
        return std::nullopt;
    }
    // The limit is shown in whole megapixels, rounded down: 250'000'000 reads as 250, and a limit
    // under 1'000'000 would read as 0.
    return "it declares " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the " + std::to_string(limit / 1'000'000) + "-megapixel limit";
}

std::optional<RegularFile> open_photo_file(const std::string& path) {
    RegularFile file = RegularFile::open(path);
    if (!file.is_open()) {
        log_refused_photo(path, file.error());
        return std::nullopt;
    }
    return file;
}

void log_refused_photo(const std::string& path, const std::string& reason) {
    log().warn("Cannot read photo " + path + ": " + reason);
}

}  // namespace orvanta
