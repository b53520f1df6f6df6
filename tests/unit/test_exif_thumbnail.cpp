// The camera's own thumbnail: found in a JPEG's EXIF block or a TIFF-based RAW's
// first IFDs by our bounded parser, refused where its declared place is not
// sane, turned by the photo's orientation, shown only from 120 pixels up, and
// stored ahead of the real thumbnail in the grid's cache.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

#include <vips/vips8>

#include "imaging/exif_thumbnail.h"
#include "imaging/image_loader.h"
#include "jpeg_bytes.h"
#include "test_support.h"
#include "widgets/thumbnail_loader.h"

namespace fs = std::filesystem;
using namespace orvanta;
using orvanta::testing::TempDir;
using namespace orvanta::testing::jpeg_bytes;


// Each head is parsed as the loader would see it, from its first bytes only. Where a place is
// found, the same bytes go to disk and read_exif_thumbnail must return the thumbnail byte for
// byte, which ties the parser's offset and length to a real read.
TEST(ExifThumbnail, FoundOnlyWhereItsDeclaredPlaceIsSane) {
    const std::string thumb = halves_jpeg(160, 80);
    const auto size = static_cast<std::uint32_t>(thumb.size());
    struct Case {
        const char* name;
        std::string head;
        bool found;
        // Counted from the start of the file, while the TIFF directory counts from its own header.
        // In a JPEG that header follows 4 bytes of markers, 2 of segment length and 6 of the Exif
        // signature, so a declared TIFF_SIZE becomes 12 + TIFF_SIZE. A RAW-like file starts with
        // the header, so both counts agree.
        std::size_t offset;
        int orientation;
    };
    // As long as the 100000 added to the declared offset in the RAW-like case, so that the
    // thumbnail begins exactly where its directory points.
    const std::string pad(100000, 'x');
    // Two refusals test the end of the range: 10 bytes too many, and an offset so high that adding
    // the length passes 32 bits. With a length of 1000, 0xFFFFFFF0 + 1000 would wrap to 984 and
    // look sane in 32-bit arithmetic.
    const std::vector<Case> cases = {
        {"jpeg", jpeg_with_exif(tiff(6, TIFF_SIZE, size), thumb), true, 4 + 2 + 6 + TIFF_SIZE, 6},
        {"jpeg, bad orientation kept at 1", jpeg_with_exif(tiff(9, TIFF_SIZE, size), thumb), true,
         4 + 2 + 6 + TIFF_SIZE, 1},
        {"thumbnail past the exif block", jpeg_with_exif(tiff(1, TIFF_SIZE, size + 10), thumb), false, 0, 1},
        {"thumbnail offset far away", jpeg_with_exif(tiff(1, 0xFFFFFFF0u, size), thumb), false, 0, 1},
        {"jpeg without exif", thumb, false, 0, 1},
        {"truncated exif block", jpeg_with_exif(tiff(1, TIFF_SIZE, size), thumb).substr(0, 40), false, 0, 1},
        {"raw-like tiff, thumbnail beyond the head", tiff(8, TIFF_SIZE + 100000, size) + pad + thumb, true,
         TIFF_SIZE + 100000, 8},
        {"tiff too short", std::string("II*\0\x08\0", 6), false, 0, 1},
        {"neither", std::string(200, '\0'), false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto place = find_exif_thumbnail(std::string_view(c.head).substr(0, QUICK_HEAD_BYTES));
        ASSERT_EQ(place.has_value(), c.found);
        // The offset and orientation of a refused case are fillers and are never compared.
        if (!place) continue;
        EXPECT_EQ(place->offset, c.offset);
        EXPECT_EQ(place->length, thumb.size());
        EXPECT_EQ(place->orientation, c.orientation);
        TempDir dir("exif");
        orvanta::testing::write_bytes(dir.file("photo"), c.head);
        const auto read = read_exif_thumbnail(dir.file("photo"));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->jpeg, thumb);
    }
}

TEST(ExifThumbnail, QuickThumbnailIsUprightFilledToTheBoxAndOnlyFrom120Pixels) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("quick");
    const std::string big = halves_jpeg(160, 80);
    // Its long side, 100, is under the limit of 120. The 160 x 80 one passes although its short
    // side is 80, so the limit is not on the short side.
    const std::string small = halves_jpeg(100, 50);
    orvanta::testing::write_bytes(dir.file("turned.jpg"),
                                  jpeg_with_exif(tiff(6, TIFF_SIZE, static_cast<std::uint32_t>(big.size())), big));
    orvanta::testing::write_bytes(dir.file("small.jpg"),
                                  jpeg_with_exif(tiff(1, TIFF_SIZE, static_cast<std::uint32_t>(small.size())), small));
    // Orientation 6: turned a quarter clockwise, the left (red) half ends on top.
    const RgbImage turned = load_quick_thumbnail(dir.file("turned.jpg"), 160);
    ASSERT_EQ(turned.width(), 80);
    ASSERT_EQ(turned.height(), 160);
    // Sampled well inside each half, away from the edge where the colours meet, and with a margin
    // below 255 because JPEG is lossy. Channel 0 is red, channel 2 blue.
    EXPECT_GT(turned.pixel(40, 20)[0], 200);
    EXPECT_GT(turned.pixel(40, 140)[2], 200);
    // A small camera thumbnail would show as a blur: none.
    EXPECT_TRUE(load_quick_thumbnail(dir.file("small.jpg"), 160).empty());
    // Enlarged to fill the box the real thumbnail will fill.
    const RgbImage fixture = load_quick_thumbnail(std::string(ORVANTA_TEST_DATA) + "/formats/exif_thumbnail.jpg", 320);
    EXPECT_EQ(fixture.width(), 320);
    EXPECT_EQ(fixture.height(), 160);
    EXPECT_TRUE(load_quick_thumbnail(dir.file("missing.jpg"), 160).empty());
}

TEST(ExifThumbnail, TheGridCachesTheCameraThumbnailFirstAndTheRealOneInItsPlace) {
    ASSERT_TRUE(init_image_library());
    const std::string photo = std::string(ORVANTA_TEST_DATA) + "/formats/exif_thumbnail.jpg";
    // Atomic because the loader's worker reports while the test thread polls, and declared before
    // the loader so that it is destroyed after it.
    std::atomic<int> stored{0};
    ThumbnailLoader loader(160, [&] { ++stored; }, 1);
    EXPECT_EQ(loader.fetch(photo), nullptr);
    // Waits at most 500 x 10 ms = 5 s for both reports and the end of the request. Running out of
    // time fails nothing here; the checks below do.
    for (int i = 0; i < 500 && (stored < 2 || loader.cache().has_request(photo)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(stored.load(), 2);
    EXPECT_EQ(loader.quick_thumbnails_stored(), 1u);
    EXPECT_EQ(loader.cache().size(), 1u);
    const ThumbnailCache::Image image = loader.cache().find(photo);
    ASSERT_TRUE(image);
    const RgbImage real = load_thumbnail(photo, 160);
    ASSERT_EQ(image->width(), real.width());
    ASSERT_EQ(image->height(), real.height());
    // Comparing real.byte_size() bytes is valid only because the sides were asserted equal first.
    EXPECT_EQ(0, std::memcmp(image->data(), real.data(), real.byte_size()));
}

TEST(ExifThumbnail, AScreenOfCameraThumbnailsComesBeforeAnyFullDecode) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("quick_screen");
    const std::string source = std::string(ORVANTA_TEST_DATA) + "/formats/exif_thumbnail.jpg";
    std::vector<std::string> photos;
    for (int i = 0; i < 6; ++i) {
        photos.push_back(dir.file("photo_" + std::to_string(i) + ".jpg"));
        fs::copy_file(source, photos.back());
    }
    // At each report, how many camera thumbnails had been stored: with one
    // worker, six reports of camera thumbnails come first, then six decodes.
    std::mutex lock;
    std::vector<std::size_t> quick_at_report;
    std::unique_ptr<ThumbnailLoader> loader;
    // The callback uses the loader pointer, so that is declared first and filled before the first
    // fetch can cause a report.
    loader = std::make_unique<ThumbnailLoader>(160, [&] {
        std::lock_guard hold(lock);
        quick_at_report.push_back(loader->quick_thumbnails_stored());
    }, 1);
    for (const std::string& photo : photos) EXPECT_EQ(loader->fetch(photo), nullptr);
    for (int i = 0; i < 1000 && loader->cache().requests_in_flight() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Comes before the comparison, which reads the vector without the mutex.
    loader->shutdown();
    // A decode reports without raising the count, hence the repeated 6. One that slipped in after
    // the third camera thumbnail would give 1, 2, 3, 3.
    EXPECT_EQ(quick_at_report, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6}));
    for (const std::string& photo : photos) EXPECT_FALSE(loader->cache().is_provisional(photo));
}

// Two promises hold the worker at one exact point: the camera thumbnail is stored, its decode not
// yet queued. The cancel lands in that gap on every run, without relying on sleeps.
TEST(ExifThumbnail, ADecodeDroppedWhileTheCameraThumbnailShowsIsAskedForAgain) {
    ASSERT_TRUE(init_image_library());
    const std::string photo = std::string(ORVANTA_TEST_DATA) + "/formats/exif_thumbnail.jpg";
    std::promise<void> quick_shown;
    std::promise<void> view_moved;
    std::shared_future<void> moved = view_moved.get_future().share();
    std::atomic<int> stored{0};
    ThumbnailLoader loader(160, [&] {
        // Only the first report blocks; a second set_value on the same promise would throw.
        if (++stored == 1) {
            quick_shown.set_value();
            moved.wait();
        }
    }, 1);
    loader.fetch(photo);
    // Cancelling before this point could drop the request before the camera thumbnail was stored.
    quick_shown.get_future().wait();
    loader.cancel_except({});  // the cell scrolled away before the decode was queued
    view_moved.set_value();
    EXPECT_FALSE(loader.cache().has_request(photo));
    // Back in view: the camera thumbnail shows at once and the decode is queued again.
    const ThumbnailCache::Image shown = loader.fetch(photo);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(loader.cache().is_provisional(photo));
    for (int i = 0; i < 500 && loader.cache().is_provisional(photo); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(loader.cache().is_provisional(photo));
    EXPECT_EQ(loader.quick_thumbnails_stored(), 1u) << "the camera thumbnail is read once";
    // One report for the camera thumbnail and one for the decode asked for by the second fetch;
    // the dropped decode adds none.
    EXPECT_EQ(stored.load(), 2);
}
