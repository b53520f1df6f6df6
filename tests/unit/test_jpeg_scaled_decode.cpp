// The analysis' JPEG reads against the plain way: a full decode (OpenCV's,
// which applies the EXIF orientation) shrunk with area averaging, and cut.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/analysis_photo.h"
#include "analysis/image_analysis.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_scaled_decode.h"
#include "test_support.h"

using namespace orvanta;

namespace {

std::string decode_test_photo(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }

// A photo that can't be read comes back as an empty string, so the callers that need real bytes
// assert that it isn't empty before decoding.
std::string jpeg_bytes_of(const std::string& path) {
    return read_checked_photo(path).value_or(std::string());
}

// Average absolute difference per channel value, in grey levels from 0 to 255. reshape(1) lays the
// three channels side by side as one; without it, element [0] of the mean would cover the first
// channel alone. A photo that is off by 3 in just one of its channels scores 1. Both images must
// have the same size and type, or absdiff throws.
double mean_pixel_difference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    cv::absdiff(a, b, difference);
    return cv::mean(difference.reshape(1))[0];
}

}  // namespace

TEST(JpegScaledDecode, MatchesAFullDecodeShrunk) {
    struct Case {
        const char* name;
        // Handed to the decoder along with the bytes, since its result is compared with a
        // reference that is already upright. Orientation 6 swaps the sides, so a missed turn shows
        // up in the size checks unless the photo is square.
        int orientation;
    } cases[] = {{"group_3_open.jpg", 1}, {"hubble_deep_field.jpg", 1}, {"astronaut_exif_rotated.jpg", 6}};
    for (const Case& c : cases) {
        const std::string path = decode_test_photo(c.name);
        const std::string bytes = jpeg_bytes_of(path);
        ASSERT_FALSE(bytes.empty()) << c.name;
        const cv::Mat full = read_photo_for_analysis(path);
        for (const int denominator : JPEG_SCALE_DENOMINATORS) {
            SCOPED_TRACE(std::string(c.name) + " at 1/" + std::to_string(denominator));
            const std::optional<cv::Mat> scaled = decode_jpeg_scaled(bytes, denominator, c.orientation);
            ASSERT_TRUE(scaled);
            ASSERT_EQ(scaled->type(), CV_8UC3);
            // Sizes round up, so a partial last block still gives a pixel: 1001 columns at 1/8
            // become (1001 + 7) / 8 = 126.
            ASSERT_EQ(scaled->cols, (full.cols + denominator - 1) / denominator);
            ASSERT_EQ(scaled->rows, (full.rows + denominator - 1) / denominator);
            cv::Mat shrunk;
            cv::resize(full, shrunk, scaled->size(), 0, 0, cv::INTER_AREA);
            // At 1/1 nothing is averaged, so only decoder rounding may differ. At smaller scales,
            // DCT scaling and area averaging are different filters, hence the wider limit.
            EXPECT_LT(mean_pixel_difference(*scaled, shrunk), denominator == 1 ? 0.5 : 2.5);
        }
    }
    EXPECT_FALSE(decode_jpeg_scaled(jpeg_bytes_of(decode_test_photo("hubble_deep_field.jpg")), 3, 1))
        << "no such DCT scale";
    EXPECT_FALSE(decode_jpeg_scaled("not a jpeg at all", 2, 1));
    EXPECT_FALSE(decode_jpeg_scaled(jpeg_bytes_of(decode_test_photo("truncated.jpg")), 2, 1))
        << "left to the general reader";
}

// A region of the upright photo, for every EXIF orientation, is the same region
// of the full upright decode, pixel for pixel within the decoders' rounding.
TEST(JpegRegionDecode, IsThatRegionOfTheFullUprightPhoto) {
    // Fractions of the upright photo's sides, as x, y, width, height. The second touches the top
    // and right edges, the third spans the full width down to the bottom edge.
    const cv::Rect2d regions[] = {{0.1, 0.2, 0.3, 0.25}, {0.55, 0.0, 0.45, 0.5}, {0.0, 0.7, 1.0, 0.3}};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string path =
            decode_test_photo("images/orientation_" + std::to_string(orientation) + ".jpg");
        const std::string bytes = jpeg_bytes_of(path);
        ASSERT_FALSE(bytes.empty()) << path;
        const cv::Mat full = read_photo_for_analysis(path);
        // Orientations 5 to 8 include a quarter turn, which swaps the stored 64 x 32.
        ASSERT_EQ(full.size(), orientation >= 5 ? cv::Size(32, 64) : cv::Size(64, 32)) << "upright: " << path;
        for (const cv::Rect2d& region : regions) {
            SCOPED_TRACE(path + " region " + std::to_string(region.x) + "," + std::to_string(region.y));
            const std::optional<cv::Mat> decoded = decode_jpeg_region(bytes, region, orientation);
            ASSERT_TRUE(decoded);
            const int w = full.cols, h = full.rows;
            // The near edges round down and the far edges up, so partly covered pixels belong to
            // the region. For the first region on 64 x 32, x runs from 6.4 to 25.6, giving columns
            // 6 to 26 and a width of 20; y runs from 6.4 to 14.4, giving a height of 9.
            const cv::Rect pixels(cvFloor(region.x * w), cvFloor(region.y * h),
                                  cvCeil((region.x + region.width) * w) - cvFloor(region.x * w),
                                  cvCeil((region.y + region.height) * h) - cvFloor(region.y * h));
            ASSERT_EQ(decoded->size(), pixels.size());
            EXPECT_LT(mean_pixel_difference(*decoded, full(pixels)), 1.5);
        }
    }
    const std::string bytes = jpeg_bytes_of(decode_test_photo("group_3_open.jpg"));
    const cv::Mat full = read_photo_for_analysis(decode_test_photo("group_3_open.jpg"));
    // These fractions are exact in binary and land on whole pixels of a 3000 x 2000 photo: 0.375 *
    // 3000 = 1125 and 0.125 * 2000 = 250.
    const cv::Rect2d middle(0.375, 0.5, 0.25, 0.125);
    const std::optional<cv::Mat> decoded = decode_jpeg_region(bytes, middle, 1);
    ASSERT_TRUE(decoded);
    EXPECT_LT(mean_pixel_difference(*decoded, full(cv::Rect(1125, 1000, 750, 250))), 0.5);
    EXPECT_FALSE(decode_jpeg_region(bytes, {1.2, 0.1, 0.3, 0.3}, 1)) << "outside the photo";
}

// The analysis reads a JPEG's frame DCT-scaled to the smallest size it needs
// and its regions at full resolution; any other kind whole, shrunk for the frame.
TEST(AnalysisPhoto, TheFrameIsAsSmallAsItMayBeAndRegionsAreAtFullResolution) {
    // The argument is the long side in pixels. The frames come to 1500, 1200, 1500 and, with 2399
    // / 2 rounded up, 1200. Halving 2300 would leave 1150, which is too small, so it stays whole.
    EXPECT_EQ(frame_denominator(6000), 4);
    EXPECT_EQ(frame_denominator(9600), 8);
    EXPECT_EQ(frame_denominator(3000), 2);
    EXPECT_EQ(frame_denominator(2399), 2);
    EXPECT_EQ(frame_denominator(2300), 1);
    EXPECT_EQ(frame_denominator(800), 1);
    // Shared by all three reads. Each photo is local to its pass of the loop, so it is destroyed
    // before the final check of what is still reserved.
    PixelBudget budget(1'000'000'000);
    for (const char* name : {"group_3_open.jpg", "astronaut_exif_rotated.jpg", "chelsea.png"}) {
        SCOPED_TRACE(name);
        const std::string path = decode_test_photo(name);
        const cv::Mat full = read_photo_for_analysis(path);
        const std::optional<AnalysisPhoto> photo = AnalysisPhoto::read(path, budget);
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->full_size(), (PixelSize{full.cols, full.rows}));
        const int denominator = frame_denominator(std::max(full.cols, full.rows));
        EXPECT_EQ(photo->frame().cols, (full.cols + denominator - 1) / denominator);
        const cv::Rect2d region(0.25, 0.25, 0.5, 0.5);
        const cv::Mat pixels = photo->region(region);
        // This reduces to cvCeil(0.75 * cols) - cvFloor(0.25 * cols). At 451 columns that is 339 -
        // 112 = 227.
        ASSERT_EQ(pixels.cols,
                  full.cols - cvFloor(0.25 * full.cols) - (full.cols - cvCeil(0.75 * full.cols)));
        EXPECT_LT(
            mean_pixel_difference(pixels, full(cv::Rect(cvFloor(0.25 * full.cols), cvFloor(0.25 * full.rows),
                                                        pixels.cols, pixels.rows))),
            0.5);
    }
    EXPECT_EQ(budget.reserved(), 0) << "every share is given back";
}
