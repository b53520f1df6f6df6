#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <wx/image.h>

#include "imaging/broken_photo_tile.h"
#include "imaging/full_image.h"
#include "imaging/image_loader.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

const fs::path DATA = ORVANTA_TEST_DATA;
const fs::path MADE = DATA / "images";  // made by scripts/fixtures.d/images

std::string fixture(const fs::path& path) {
    if (!fs::exists(path)) ADD_FAILURE() << path << " is missing: run scripts/setup";
    return path.string();
}

// The colour a pixel shows: R, G, B, W, or '?' when it is none of them. Exact
// files must give the pure colours; lossy ones (JPEG, CMYK printed to RGB) only
// the clearly dominant channel.
char colour_of(const std::uint8_t* p, bool exact) {
    const int r = p[0], g = p[1], b = p[2];
    if (exact) {
        if (r == 255 && g == 255 && b == 255) return 'W';
        if (r + g + b != 255 || (r != 255 && g != 255 && b != 255)) return '?';
        return r == 255 ? 'R' : g == 255 ? 'G' : 'B';
    }
    if (std::min({r, g, b}) >= 200) return 'W';
    auto dominates = [](int c, int o1, int o2) { return c >= 100 && c >= 2 * o1 && c >= 2 * o2; };
    if (dominates(r, g, b)) return 'R';
    if (dominates(g, r, b)) return 'G';
    if (dominates(b, r, g)) return 'B';
    return '?';
}

// Colours at the centres of the top-left, top-right, bottom-left and bottom-right quadrants.
std::string quadrants(const RgbImage& image, bool exact) {
    const int w = image.width(), h = image.height();
    std::string seen;
    for (auto [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}) {
        seen += colour_of(image.pixel(x, y), exact);
    }
    return seen;
}

// The full decode's pixels are blue, green, red, unused: read as red, green, blue.
std::string quadrants(const FullImage& image, bool exact) {
    const int w = image.width(), h = image.height();
    std::string seen;
    for (auto [x, y] : {std::pair{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}}) {
        const std::uint8_t* p = image.pixel(x, y);
        const std::uint8_t rgb[3] = {p[2], p[1], p[0]};
        seen += colour_of(rgb, exact);
    }
    return seen;
}

// The broken-photo tile: grey only (no colour a decision could be read from),
// the tile grey in the corners and the mark's lighter grey in the middle.
bool is_broken_photo_tile(const RgbImage& image, int size) {
    if (image.width() != size || image.height() != size) return false;
    int mark = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            if (p[0] != p[1] || p[1] != p[2]) return false;
            if (p[0] != BROKEN_TILE_GREY && p[0] != BROKEN_MARK_GREY) return false;
            mark += p[0] == BROKEN_MARK_GREY;
        }
    }
    const int last = size - 1;
    for (const auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
        if (image.pixel(x, y)[0] != BROKEN_TILE_GREY) return false;
    }
    return mark > size * size / 40;
}

}  // namespace

TEST(ImageLoader, BadInputGivesTheFailureResultOfEachView) {
    orvanta::testing::TempDir scratch("bad_photos");
    const fs::path empty_jpeg = scratch.path() / "empty.jpg";
    const fs::path text_png = scratch.path() / "notes.png";
    orvanta::testing::write_bytes(empty_jpeg, "");
    orvanta::testing::write_bytes(text_png, "This is a shopping list, not a picture.\n");
    const fs::path pipe_jpeg = scratch.path() / "pipe.jpg";  // opening it would wait for a writer
    ASSERT_EQ(::mkfifo(pipe_jpeg.c_str(), 0600), 0);
    const fs::path empty_raw = scratch.path() / "empty.CR2";
    orvanta::testing::write_bytes(empty_raw, "");
    const fs::path pipe_raw = scratch.path() / "pipe.arw";
    ASSERT_EQ(::mkfifo(pipe_raw.c_str(), 0600), 0);
    const std::string cases[] = {
        empty_jpeg.string(),
        text_png.string(),
        fixture(DATA / "truncated.jpg"),
        // Declares 100000 x 100000 pixels and holds one row: must fail at once, not
        // grind through ten billion made-up pixels or try to allocate them.
        fixture(fs::path(ORVANTA_FIXTURES) / "huge_declared.png"),
        // The same, interlaced: the reader must hold the whole picture, 28 GB, and cannot.
        fixture(fs::path(ORVANTA_FIXTURES) / "huge_declared_interlaced.png"),
        (scratch.path() / "no_such_photo.jpg").string(),
        pipe_jpeg.string(),
        scratch.path().string(),
        // A RAW fails as a JPEG does: cut in half, random bytes, a sensor declared
        // far larger than the file's data, an empty file, a pipe.
        fixture(DATA / "raw/truncated.dng"),
        fixture(DATA / "raw/random.nef"),
        fixture(DATA / "raw/huge_declared.dng"),
        empty_raw.string(),
        pipe_raw.string(),
    };
    for (const auto& path : cases) {
        EXPECT_TRUE(load_and_scale_image(path, SINGLE_VIEW_SIZE).empty()) << path;
        EXPECT_TRUE(load_full_image(path).empty()) << path;
        EXPECT_TRUE(is_broken_photo_tile(load_thumbnail(path, 160), 160)) << path;
        EXPECT_TRUE(is_broken_photo_tile(load_thumbnail(path, 37), 37)) << path;
    }
    // Only the header is read for the size: the declared giants have one, the rest none.
    for (const auto& path : {empty_jpeg, text_png, scratch.path() / "no_such_photo.jpg", pipe_jpeg, scratch.path(),
                             DATA / "raw/truncated.dng", DATA / "raw/random.nef", DATA / "raw/huge_declared.dng",
                             empty_raw, pipe_raw}) {
        EXPECT_FALSE(upright_size(path.string())) << path;
    }
}

// Stored pixels: red, green / blue, white (64 x 32; the RAWs' previews 640 x 320,
// their sensors 256 x 128, developed at half size). Each case says what must be
// seen upright, quadrant by quadrant, and at what size.
TEST(ImageLoader, DecodesEveryKindToUprightEightBitRgb) {
    struct Case {
        std::string file;  // below the test data
        std::string upright;
        int width, height;
        bool exact;  // lossless files give the pure colours
    } cases[] = {
        {"images/quadrants.png", "RGBW", 64, 32, true},
        {"images/quadrants_16bit.png", "RGBW", 64, 32, true},
        // Half-transparent: blending would give (255, 128, 128) on white or (128, 0, 0) on black.
        {"images/quadrants_alpha.png", "RGBW", 64, 32, true},
        {"images/quadrants_cmyk.jpg", "RGBW", 64, 32, false},
        {"images/orientation_1.jpg", "RGBW", 64, 32, false},
        {"images/orientation_2.jpg", "GRWB", 64, 32, false},
        {"images/orientation_3.jpg", "WBGR", 64, 32, false},
        {"images/orientation_4.jpg", "BWRG", 64, 32, false},
        {"images/orientation_5.jpg", "RBGW", 32, 64, false},
        {"images/orientation_6.jpg", "BRWG", 32, 64, false},
        {"images/orientation_7.jpg", "WGBR", 32, 64, false},
        {"images/orientation_8.jpg", "GWRB", 32, 64, false},
        {"formats/quadrants.heic", "RGBW", 64, 32, false},
        {"formats/quadrants.avif", "RGBW", 64, 32, false},
        {"formats/quadrants.webp", "RGBW", 64, 32, false},
        {"formats/quadrants.tif", "RGBW", 64, 32, true},
        // A RAW shows its embedded preview, turned by the RAW's orientation.
        {"raw/preview.dng", "RGBW", 640, 320, false},
        {"raw/orientation_2.dng", "GRWB", 640, 320, false},
        {"raw/orientation_3.dng", "WBGR", 640, 320, false},
        {"raw/orientation_4.dng", "BWRG", 640, 320, false},
        {"raw/orientation_5.dng", "RBGW", 320, 640, false},
        {"raw/orientation_6.dng", "BRWG", 320, 640, false},
        {"raw/orientation_7.dng", "WGBR", 320, 640, false},
        {"raw/orientation_8.dng", "GWRB", 320, 640, false},
        // The larger of two previews, whichever directory holds it.
        {"raw/two_previews.dng", "RGBW", 640, 320, false},
        // Without a preview, or with one too small to stand for the photo or unreadable, the
        // half-size development.
        {"raw/no_preview.dng", "RGBW", 128, 64, false},
        {"raw/no_preview_orientation_8.dng", "GWRB", 64, 128, false},
        {"raw/small_preview.dng", "RGBW", 128, 64, false},
        {"raw/bad_preview.dng", "RGBW", 128, 64, false},
    };
    for (const auto& c : cases) {
        const std::string path = fixture(DATA / c.file);
        const RgbImage view = load_and_scale_image(path, SINGLE_VIEW_SIZE);
        ASSERT_FALSE(view.empty()) << c.file;
        EXPECT_EQ(view.width(), c.width) << c.file << ": small photos are never enlarged";
        EXPECT_EQ(view.height(), c.height) << c.file;
        EXPECT_EQ(quadrants(view, c.exact), c.upright) << c.file;
        EXPECT_EQ(upright_size(path), (PixelSize{c.width, c.height})) << c.file << ": read from the header";
        const FullImage full = load_full_image(path);
        EXPECT_EQ(full.width(), c.width) << c.file;
        EXPECT_EQ(quadrants(full, c.exact), c.upright) << c.file << " at full resolution";

        const RgbImage thumb = load_thumbnail(path, 32);
        const int long_side = std::max(c.width, c.height);
        EXPECT_EQ(thumb.width(), c.width * 32 / long_side) << c.file;
        EXPECT_EQ(thumb.height(), c.height * 32 / long_side) << c.file;
        // Lanczos rings a little at the edges; the quadrant centres keep their colour.
        EXPECT_EQ(quadrants(thumb, false), c.upright) << c.file;
    }
}

TEST(ImageLoader, GreyImagesBecomeThreeEqualBands) {
    for (const char* file : {"grey_gradient.png", "grey_gradient.jpg"}) {
        const RgbImage image = load_and_scale_image(fixture(MADE / file), SINGLE_VIEW_SIZE);
        ASSERT_EQ(image.width(), 48) << file;
        ASSERT_EQ(image.height(), 32) << file;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const std::uint8_t* p = image.pixel(x, y);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << file << " at " << x << "," << y;
            }
        }
        EXPECT_GT(image.pixel(24, 0)[0], 230) << file << ": the gradient runs white to black";
        EXPECT_LT(image.pixel(24, 31)[0], 25) << file;
    }
}

TEST(ImageLoader, ShrinksRealPhotosToFitTheBoxKeepingTheirShape) {
    struct Case {
        const char* file;
        int size, width, height;
    } cases[] = {
        {"astronaut.png", 160, 160, 160},
        {"chelsea.png", 160, 160, 106},  // 451 x 300
        {"chelsea.png", 2000, 451, 300},
        {"hubble_deep_field.jpg", 160, 160, 140},  // 1000 x 872, JPEG shrink-on-load
        {"coffee.png", 100, 100, 67},              // 600 x 400
    };
    for (const auto& c : cases) {
        const std::string path = fixture(DATA / c.file);
        const RgbImage image = c.size == 160 ? load_thumbnail(path, c.size) : load_and_scale_image(path, c.size);
        EXPECT_EQ(image.width(), c.width) << c.file << " in " << c.size;
        EXPECT_EQ(image.height(), c.height) << c.file << " in " << c.size;
    }
}

TEST(ImageLoader, ThumbnailLooksLikeTheFullPhoto) {
    // The mean colour survives shrinking; a wrong channel order, stride or
    // conversion would not keep it.
    auto mean = [](const RgbImage& image) {
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                for (int c = 0; c < 3; ++c) sum[c] += image.pixel(x, y)[c];
        const double n = double(image.width()) * image.height();
        return std::vector<double>{sum[0] / n, sum[1] / n, sum[2] / n};
    };
    for (const char* file : {"coffee.png", "astronaut.png", "hubble_deep_field.jpg"}) {
        const std::string path = fixture(DATA / file);
        const auto full = mean(load_and_scale_image(path, 4000));
        const auto small = mean(load_thumbnail(path, 40));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(small[c], full[c], 4.0) << file << " channel " << c;
    }
}

TEST(ImageLoader, ThreadsDecodingAtOnceGetTheSameResults) {
    const std::vector<std::string> files = {fixture(DATA / "astronaut.png"), fixture(DATA / "hubble_deep_field.jpg"),
                                            fixture(MADE / "orientation_6.jpg"), fixture(DATA / "truncated.jpg"),
                                            fixture(DATA / "raw/orientation_6.dng"),
                                            fixture(DATA / "raw/no_preview.dng")};
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& f : files) {
        const RgbImage image = load_thumbnail(f, 160);
        expected.emplace_back(image.data(), image.data() + image.byte_size());
    }
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (std::size_t i = 0; i < files.size(); ++i) {
                    const RgbImage image = load_thumbnail(files[(i + t) % files.size()], 160);
                    const auto& want = expected[(i + t) % files.size()];
                    if (image.byte_size() != want.size() || !std::equal(want.begin(), want.end(), image.data())) {
                        ++mismatches[t];
                    }
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// One-pixel black and white squares: any scaling would blur them into grey.
TEST(ImageLoader, FullResolutionKeepsEveryPixelOfALargePhoto) {
    orvanta::testing::TempDir scratch("large_photo");
    const fs::path path = scratch.path() / "checker.png";
    cv::Mat checker(2100, 4200, CV_8UC3);
    for (int y = 0; y < checker.rows; ++y)
        for (int x = 0; x < checker.cols; ++x) checker.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 ? 255 : 0);
    ASSERT_TRUE(cv::imwrite(path.string(), checker));

    EXPECT_EQ(upright_size(path.string()), (PixelSize{4200, 2100}));
    const RgbImage view = load_and_scale_image(path.string(), SINGLE_VIEW_SIZE);
    EXPECT_EQ(view.width(), 2000) << "the single view is shrunk";
    const FullImage full = load_full_image(path.string());
    ASSERT_EQ(full.width(), 4200);
    ASSERT_EQ(full.height(), 2100);
    int wrong = 0;
    for (int y = 0; y < full.height(); y += 7)
        for (int x = 0; x < full.width(); x += 3) wrong += full.pixel(x, y)[1] != ((x + y) % 2 ? 255 : 0);
    EXPECT_EQ(wrong, 0);

    // Shrunk by blocks of 2 and 4, the squares average to grey; a partial last
    // block averages what it holds.
    for (const int factor : {2, 4}) {
        const FullImage small = shrunk(full, factor);
        ASSERT_EQ(small.width(), 4200 / factor + (4200 % factor ? 1 : 0)) << factor;
        EXPECT_NEAR(small.pixel(10, 10)[0], 128, 1) << factor;
        EXPECT_EQ(small.pixel(10, 10)[3], 255);
    }
    // 5 x 3 pixels whose blue is ten times the column: blocks of 2 make 3 x 2,
    // the last column averaging its one column.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(5 * 3 * 4));
    for (int i = 0; i < 15; ++i) {
        bytes[i * 4] = static_cast<std::uint8_t>(i % 5 * 10);
        bytes[i * 4 + 1] = bytes[i * 4 + 2] = 0;
    }
    const FullImage odd = shrunk(FullImage(5, 3, bytes), 2);
    ASSERT_EQ(odd.width(), 3);
    ASSERT_EQ(odd.height(), 2);
    EXPECT_EQ(odd.pixel(0, 0)[0], 5);
    EXPECT_EQ(odd.pixel(2, 1)[0], 40);
}

TEST(ImageLoader, WxImageAdoptsThePixels) {
    RgbImage image = load_and_scale_image(fixture(MADE / "orientation_6.jpg"), SINGLE_VIEW_SIZE);
    const std::vector<std::uint8_t> bytes(image.data(), image.data() + image.byte_size());
    wxImage wx = image.release_to_wx_image();
    EXPECT_TRUE(image.empty());
    ASSERT_TRUE(wx.IsOk());
    EXPECT_EQ(wx.GetWidth(), 32);
    EXPECT_EQ(wx.GetHeight(), 64);
    EXPECT_FALSE(wx.HasAlpha());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), wx.GetData()));
    EXPECT_FALSE(RgbImage().release_to_wx_image().IsOk());
}
