#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/image_loader.h"
#include "imaging/raw_reader.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

const fs::path RAW = fs::path(ORVANTA_TEST_DATA) / "raw";  // made by scripts/fixtures.d/raw

std::string fixture(const std::string& name) {
    const fs::path path = RAW / name;
    if (!fs::exists(path)) ADD_FAILURE() << path << " is missing: run scripts/setup";
    return path.string();
}

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(RawReader, ShowsTheLargestUsablePreviewElseTheHalfSizeDevelopment) {
    using Origin = RawPicture::Origin;
    struct Case {
        const char* file;
        Origin origin;
        int width, height;  // as stored, before turning
        int orientation;
    } cases[] = {
        {"preview.dng", Origin::preview, 640, 320, 1},
        {"orientation_6.dng", Origin::preview, 640, 320, 6},
        {"orientation_8.dng", Origin::preview, 640, 320, 8},
        {"two_previews.dng", Origin::preview, 640, 320, 1},
        {"no_preview.dng", Origin::half_size, 128, 64, 1},
        {"no_preview_orientation_8.dng", Origin::half_size, 128, 64, 8},
        // 32 pixels long against a sensor of 256: a blur, where the development is sharp.
        {"small_preview.dng", Origin::half_size, 128, 64, 1},
        {"bad_preview.dng", Origin::half_size, 128, 64, 1},
    };
    for (const auto& c : cases) {
        const auto picture = read_raw(fixture(c.file));
        ASSERT_TRUE(picture) << c.file;
        EXPECT_EQ(picture->origin, c.origin) << c.file;
        EXPECT_EQ(picture->jpeg.empty(), c.origin == Origin::half_size) << c.file;
        EXPECT_EQ(picture->orientation, c.orientation) << c.file;
        const vips::VImage image = raw_image(*picture, vips::VImage::option());
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
    }
}

TEST(RawReader, OnlyFilesWithARawEndingReachLibRaw) {
    orvanta::testing::TempDir scratch("raw_endings");
    const std::string bytes = bytes_of(fixture("no_preview.dng"));
    for (const char* name : {"photo.DNG", "photo.nef", "photo.Cr3"}) {
        orvanta::testing::write_bytes(scratch.path() / name, bytes);
        EXPECT_TRUE(read_raw((scratch.path() / name).string())) << name << ": LibRaw reads by content";
    }
    // The same bytes under a libvips ending never reach LibRaw: libvips reads them
    // as the TIFF they also are, or not at all, but never develops them.
    orvanta::testing::write_bytes(scratch.path() / "photo.tif", bytes);
    EXPECT_FALSE(read_raw((scratch.path() / "photo.tif").string()));
    EXPECT_NE(upright_size((scratch.path() / "photo.tif").string()), (PixelSize{128, 64}));

    // The bytes read by us and handed over give what the file gives.
    const auto from_bytes = read_raw_bytes(bytes.data(), bytes.size());
    ASSERT_TRUE(from_bytes);
    EXPECT_EQ(from_bytes->pixels.width(), 128);
    EXPECT_FALSE(read_raw_bytes(bytes.data(), bytes.size() / 2));
}
