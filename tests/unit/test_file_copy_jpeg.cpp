// A JPEG's copy with its decision made from the photo's header alone: exiv2
// writes into the marker segments up to the first scan's header, and the rest
// of the photo is copied as it is after them. Each copy must be exactly what
// exiv2 makes of the whole photo, decode to the photo's pixels, carry the
// decision, and keep every byte after the scan header (a phone's appended video
// too). A header that cannot be taken apart goes through exiv2 whole.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <vips/vips8>

#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "copying/file_copy_jpeg.h"
#include "copying/xmp_decision.h"
#include "decoded_pixels.h"
#include "file_tree.h"
#include "imaging/image_loader.h"
#include "jpeg_segments.h"
#include "test_support.h"
#include "xmp_read_back.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

const XmpDecision DECISION{"Trip 2024", {"Blurry"}, false};

std::string jpeg_of(const std::string& fixture, bool progressive) {
    const vips::VImage image = vips::VImage::new_from_file(fixture.c_str());
    VipsBlob* blob = image.jpegsave_buffer(
        vips::VImage::option()->set("strip", true)->set("interlace", progressive)->set("Q", 90));
    std::size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    std::string bytes(static_cast<const char*>(data), size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

std::string random_bytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Segments an application of its own keeps in its photos, `count` of nearly the largest size.
std::string with_large_segments(std::string jpeg, int count) {
    for (int i = 0; i < count; ++i) jpeg = with_segment(jpeg, 0xE9, std::string(65000, char('a' + i % 26)));
    return jpeg;
}

struct Case {
    const char* name;
    std::string photo;
    // Whether the header is taken apart, or the photo goes through exiv2 whole.
    bool by_header;
    // A photo whose decoder warns (bytes that are not a marker) is compared leniently.
    bool strict = true;
};

}  // namespace

TEST(FileCopyJpeg, EachCopyIsWhatExiv2MakesOfTheWholePhotoWithTheRestKeptByteForByte) {
    ASSERT_TRUE(init_image_library());
    const std::string plain = jpeg_of(std::string(ORVANTA_TEST_DATA) + "/rocket.jpg", false);
    const std::string video = std::string(
                                  "\0\0\0\x18"
                                  "ftypmp42",
                                  12) +
                              random_bytes(300000);
    const std::vector<Case> cases = {
        {"no APP1", plain, true},
        {"EXIF in APP1", read_bytes(std::string(ORVANTA_TEST_DATA) + "/astronaut_exif_rotated.jpg"), true},
        {"XMP with unknown namespaces", with_segment(plain, 0xE1, xmp_with_unknown_namespaces()), true},
        {"a comment", with_segment(plain, 0xFE, "scanned at the lab"), true},
        {"fill bytes before a marker", plain.substr(0, 2) + "\xFF\xFF\xFF" + plain.substr(2), true},
        {"progressive", jpeg_of(std::string(ORVANTA_TEST_DATA) + "/rocket.jpg", true), true},
        {"a header longer than the first read", with_large_segments(plain, 3), true},
        {"a video after the end", with_segment(plain, 0xE1, xmp_with_unknown_namespaces()) + video, true},
        {"bytes that are no marker between segments", plain.substr(0, 2) + "\x12\x34" + plain.substr(2),
         false, false},
        {"a header longer than the bound", with_large_segments(plain, 70), false},
    };
    TempDir dir("jpeg_header");
    const std::string destination = dir.file("dest");
    DestinationLocks locks;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir.file("src/" + std::to_string(++number) + ".jpg");
        const std::string dest = destination + "/Trip 2024/" + std::to_string(number) + ".jpg";
        write_with_folders(src, c.photo);
        const JpegHeaderScan scan = scan_jpeg_header(c.photo);
        EXPECT_EQ(scan.length > 0, c.by_header);

        const CopyJobResult result = run_copy_job({src, dest, DECISION}, destination, locks);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.xmp_error, "");
        const std::string copy = read_bytes(dest);

        std::string whole;
        ASSERT_EQ(embed_decision(c.photo, dest, DECISION, whole), "");
        EXPECT_TRUE(copy == whole) << "the copy (" << copy.size() << " bytes) is not what exiv2 makes of the "
                                   << "whole photo (" << whole.size() << " bytes)";
        if (c.by_header) {
            const std::string rest = c.photo.substr(scan.length);
            EXPECT_TRUE(copy.size() > rest.size() &&
                        copy.compare(copy.size() - rest.size(), rest.size(), rest) == 0)
                << "the bytes after the scan header are not the photo's";
        }
        EXPECT_TRUE(same_pixels(dest, src, c.strict));
        const XmpReadBack back = read_xmp(dest);
        EXPECT_EQ(back.subject, (std::vector<std::string>{"Trip 2024", "Blurry"}));
        EXPECT_EQ(back.hierarchical,
                  (std::vector<std::string>{"Orvanta|Trip 2024", "Orvanta|Review|Blurry"}));
    }
}
