// Whether a file in the destination holds the same picture as a photo: real
// photos, and the same photos after another program (exiftool, ImageMagick)
// wrote metadata into them or changed their pixels.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "copying/file_handle.h"
#include "copying/same_picture.h"
#include "file_tree.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

bool same_picture_of(const std::string& photo, const std::string& found) {
    const FileHandle a(::open(photo.c_str(), O_RDONLY));
    const FileHandle b(::open(found.c_str(), O_RDONLY));
    EXPECT_TRUE(a.valid() && b.valid()) << photo << " " << found;
    return same_picture(a.get(), b.get(), found);
}

// The byte at `from_end` bytes before the end flipped.
void flip_near_end(const std::string& path, std::size_t from_end) {
    std::string bytes = read_bytes(path);
    bytes[bytes.size() - from_end] ^= 0x55;
    write_bytes(path, bytes);
}

}  // namespace

TEST(SamePicture, MetadataWrittenByAnotherProgramIsIgnoredAndAnyPixelChangeIsNot) {
    struct Case {
        const char* fixture;
        const char* edit;  // a shell command run on the copy ("%" is its path); empty: a flipped byte
        bool same;
        std::size_t flip_from_end = 0;  // where the picture's data lies, for a flipped byte
    } cases[] = {
        {"rocket.jpg", "exiftool -q -q -overwrite_original -XMP:Rating=5 -Comment=mine %", true},
        {"images/orientation_6.jpg", "exiftool -q -q -overwrite_original -all= %", true},
        {"rocket.jpg", "", false, 100},
        {"images/grey_gradient.png", "exiftool -q -q -overwrite_original -XMP:Rating=5 -PNG:Comment=mine %",
         true},
        {"images/grey_gradient.png", "convert % -negate %", false},
        {"formats/quadrants.webp", "exiftool -q -q -overwrite_original -XMP:Rating=5 %", true},
        // Its VP8 data, before the EXIF chunk at its end.
        {"formats/quadrants.webp", "", false, 256},
        {"formats/quadrants.tif", "exiftool -q -q -overwrite_original -XMP:Rating=5 -Artist=me %", true},
        {"formats/quadrants.tif", "convert % -negate %", false},
        {"raw/cat.dng", "true", true},
        // A RAW is compared byte for byte: what a program writes into it makes it another file.
        {"raw/cat.dng", "exiftool -q -q -overwrite_original -XMP:Rating=5 %", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + ": " + c.edit);
        TempDir dir("same_picture");
        const std::string photo = dir.file("photo" + fs::path(c.fixture).extension().string());
        const std::string found = dir.file("found" + fs::path(c.fixture).extension().string());
        fs::copy_file(std::string(ORVANTA_TEST_DATA) + "/" + c.fixture, photo);
        fs::copy_file(photo, found);
        std::string edit = c.edit;
        if (edit.empty()) {
            flip_near_end(found, c.flip_from_end);
        } else {
            for (std::size_t at; (at = edit.find('%')) != std::string::npos;)
                edit.replace(at, 1, "'" + found + "'");
            ASSERT_EQ(std::system(edit.c_str()), 0) << edit;
        }
        EXPECT_EQ(same_picture_of(photo, found), c.same);
        EXPECT_EQ(same_picture_of(found, photo), c.same);
    }
}

TEST(SamePicture, AJpegCutOffOrWithAnotherScanIsAnotherFile) {
    TempDir dir("same_picture_cut");
    const std::string photo = std::string(ORVANTA_TEST_DATA) + "/rocket.jpg";
    const std::string bytes = read_bytes(photo);
    write_bytes(dir.file("cut.jpg"), bytes.substr(0, bytes.size() - 2000));
    EXPECT_FALSE(same_picture_of(photo, dir.file("cut.jpg")));
    write_bytes(dir.file("longer.jpg"), bytes + "trailer");
    EXPECT_FALSE(same_picture_of(photo, dir.file("longer.jpg")));
    write_bytes(dir.file("not_a_jpeg.jpg"), "not a photo at all");
    EXPECT_FALSE(same_picture_of(photo, dir.file("not_a_jpeg.jpg")));
}
