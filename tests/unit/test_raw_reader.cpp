#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <cstdio>

#include "imaging/image_loader.h"
#include "imaging/raw_file_stream.h"
#include "imaging/raw_reader.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

const fs::path RAW = fs::path(ORVANTA_TEST_DATA) / "raw";  // made by scripts/fixtures.d/raw

std::string raw_fixture(const std::string& name) {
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
        const auto picture = read_raw(raw_fixture(c.file));
        ASSERT_TRUE(picture) << c.file;
        EXPECT_EQ(picture->origin, c.origin) << c.file;
        EXPECT_EQ(picture->jpeg.empty(), c.origin == Origin::half_size) << c.file;
        EXPECT_EQ(picture->orientation, c.orientation) << c.file;
        const vips::VImage image = raw_image(*picture, vips::VImage::option());
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
    }
}

// Other makers' TIFF-based RAWs, written by the fixtures as those cameras lay them
// out: LibRaw knows them by their camera and the view shows their JPEG preview.
TEST(RawReader, OtherMakersFilesShowTheirPreview) {
    for (const char* file : {"nikon.nef", "pentax.pef", "sony.arw", "olympus.orf", "samsung.srw"}) {
        const std::string path = raw_fixture(std::string("makers/") + file);
        const auto picture = read_raw(path);
        ASSERT_TRUE(picture) << file;
        EXPECT_EQ(picture->origin, RawPicture::Origin::preview) << file;
        const RgbImage view = load_and_scale_image(path, SINGLE_VIEW_SIZE);
        ASSERT_EQ(view.width(), 320) << file;
        ASSERT_EQ(view.height(), 160) << file;
        const std::uint8_t* red = view.pixel(80, 40);
        EXPECT_GT(red[0], 200) << file;
        EXPECT_LT(red[1] + red[2], 60) << file;
    }
}

TEST(RawReader, OnlyFilesWithARawEndingReachLibRaw) {
    orvanta::testing::TempDir scratch("raw_endings");
    const std::string bytes = bytes_of(raw_fixture("no_preview.dng"));
    for (const char* name : {"photo.DNG", "photo.nef", "photo.Cr3"}) {
        orvanta::testing::write_bytes(scratch.path() / name, bytes);
        EXPECT_TRUE(read_raw((scratch.path() / name).string())) << name << ": LibRaw reads by content";
    }
    // The same bytes under a libvips ending never reach LibRaw: libvips reads them
    // as the TIFF they also are, or not at all, but never develops them.
    orvanta::testing::write_bytes(scratch.path() / "photo.tif", bytes);
    EXPECT_FALSE(read_raw((scratch.path() / "photo.tif").string()));
    EXPECT_NE(upright_size((scratch.path() / "photo.tif").string()), (PixelSize{128, 64}));
}

// LibRaw reads the file through our stream: small reads from its window, large
// ones past it, every position held inside the file.
TEST(RawFileStream, ReadsAnyStretchOfTheFileAndKeepsInsideIt) {
    orvanta::testing::TempDir scratch("raw_stream");
    std::string pattern(200'000, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7 % 251);
    pattern.replace(10, 11, "line one\nab");
    const fs::path file = scratch.path() / "pattern.nef";
    orvanta::testing::write_bytes(file, pattern);
    const auto stream = RawFileStream::open(file.string(), MAX_RAW_FILE_BYTES);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), 200'000);

    struct Stretch {
        long long at;
        std::size_t length;
    } stretches[] = {{0, 1}, {65'530, 12}, {1000, 70'000}, {131'000, 2000}, {199'990, 10}, {30, 150'000}};
    for (const auto& s : stretches) {
        std::string got(s.length, '\0');
        stream->seek(s.at, SEEK_SET);
        EXPECT_EQ(stream->read(got.data(), 1, s.length), static_cast<int>(s.length)) << s.at;
        EXPECT_EQ(got, pattern.substr(static_cast<std::size_t>(s.at), s.length)) << s.at;
        EXPECT_EQ(stream->tell(), s.at + static_cast<long long>(s.length)) << s.at;
    }
    // Four-byte items, the last one partial at the end: counted as read.
    char tail[8];
    stream->seek(-6, SEEK_END);
    EXPECT_EQ(stream->read(tail, 4, 2), 2);
    EXPECT_TRUE(stream->eof());
    EXPECT_EQ(stream->get_char(), -1);
    stream->seek(1'000'000, SEEK_CUR);
    EXPECT_EQ(stream->tell(), 200'000);
    stream->seek(-5'000'000, SEEK_CUR);
    EXPECT_EQ(stream->tell(), 0);

    char line[16];
    stream->seek(10, SEEK_SET);
    ASSERT_TRUE(stream->gets(line, sizeof line));
    EXPECT_STREQ(line, "line one\n");
    EXPECT_EQ(stream->get_char(), 'a');

    // Only regular files of at most the limit are opened.
    const fs::path pipe = scratch.path() / "pipe.dng";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    orvanta::testing::write_bytes(scratch.path() / "empty.dng", "");
    for (const fs::path& refused : {pipe, scratch.path() / "empty.dng", scratch.path(), scratch.path() / "none.dng"}) {
        EXPECT_FALSE(RawFileStream::open(refused.string(), MAX_RAW_FILE_BYTES)) << refused;
    }
    EXPECT_FALSE(RawFileStream::open(file.string(), 199'999));
}
