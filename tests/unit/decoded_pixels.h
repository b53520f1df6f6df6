#pragma once
// Whether two image files decode to the same pixels, read with libvips (the
// metadata, the file's layout and its encoding aside).

#include <gtest/gtest.h>

#include <string>
#include <vips/vips8>

namespace orvanta::testing {

// Decodes both fully and compares every pixel. `strict`: a warning of the
// decoder (a cut-off file) fails the decoding.
inline bool same_pixels(const std::string& copy, const std::string& original, bool strict = true) {
    try {
        auto decode = [strict](const std::string& path) {
            return vips::VImage::new_from_file(path.c_str(), vips::VImage::option()->set("fail", strict))
                .copy_memory();
        };
        const vips::VImage a = decode(copy);
        const vips::VImage b = decode(original);
        return a.width() == b.width() && a.height() == b.height() && a.bands() == b.bands() &&
               (a == b).min() == 255.0;
    } catch (const vips::VError& e) {
        ADD_FAILURE() << copy << ": " << e.what();
        return false;
    }
}

}  // namespace orvanta::testing
