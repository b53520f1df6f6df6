// Hostile files under photos' names: pictures whose header declares far more
// pixels than their bytes hold, and things that are not files at all (a FIFO, a
// device, a socket). Every reader refuses them from the header or from the
// file's kind, at once, with the reason in the log, and the grid's thumbnails of
// a folder holding them take no more memory than those of the real photos.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <thread>
#include <vector>

#include "analysis/image_analysis.h"
#include "fifo_gate.h"
#include "imaging/broken_photo_tile.h"
#include "imaging/exif_thumbnail.h"
#include "imaging/image_loader.h"
#include "imaging/raw_reader.h"
#include "jpeg_bytes.h"
#include "peak_memory.h"
#include "real_photos.h"
#include "test_support.h"
#include "widgets/thumbnail_loader.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

const fs::path DATA = ORVANTA_TEST_DATA;

// Long enough for any reader on a loaded machine; a reader that waits on a
// FIFO waits for good, so the guard only decides between failing and hanging.
constexpr auto GUARD = 30s;
constexpr long PEAK_LIMIT_MIB = 1536;

std::string data_file(const std::string& name) {
    const fs::path path = DATA / name;
    if (!fs::exists(path)) ADD_FAILURE() << path << " is missing: run scripts/setup";
    return path.string();
}

// A real photo as an 80 KB JPEG whose header says 30000 x 30000: 2.7 GB of
// pixels to a decoder that believes it.
std::string declared_giant_jpeg() {
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", cv::imread(data_file("astronaut.png")), jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
    return jpeg_bytes::declaring(std::string(jpeg.begin(), jpeg.end()), 30000, 30000);
}

bool is_broken_tile(const RgbImage& image, int size) {
    const RgbImage tile = broken_photo_tile(size);
    return image.width() == size && image.height() == size &&
           std::memcmp(image.data(), tile.data(), tile.byte_size()) == 0;
}

// Runs `reader` on a thread of its own; nothing when it still runs after GUARD,
// in which case `gate` lets it go so that the test fails instead of hanging.
std::optional<bool> run_guarded(const std::function<bool()>& reader, FifoGate& gate) {
    auto done = std::async(std::launch::async, reader);
    if (done.wait_for(GUARD) == std::future_status::ready) return done.get();
    gate.release();
    done.wait();
    return std::nullopt;
}

// A listening Unix socket at `path`, closed with the object.
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : _fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = _fd >= 0 && ::bind(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SocketFile() {
        if (_fd >= 0) ::close(_fd);
    }
    bool bound = false;

private:
    int _fd;
};

struct Reader {
    const char* name;
    std::function<bool(const std::string&)> fails;
    bool logs_reason;  // the camera-thumbnail readers are quiet: the real decode that follows logs
};

std::vector<Reader> every_reader(const EyeCheck& blur_only) {
    return {
        {"analysis read", [](const std::string& p) { return read_photo_for_analysis(p).empty(); }, true},
        {"analysis", [&blur_only](const std::string& p) { return !analyse_photo(blur_only, p); }, true},
        {"single view",
         [](const std::string& p) { return load_and_scale_image(p, SINGLE_VIEW_SIZE).empty(); }, true},
        {"grid", [](const std::string& p) { return is_broken_tile(load_thumbnail(p, 160), 160); }, true},
        {"loupe", [](const std::string& p) { return load_full_image(p).empty(); }, true},
        {"header size", [](const std::string& p) { return !upright_size(p); }, true},
        {"camera thumbnail", [](const std::string& p) { return load_quick_thumbnail(p, 160).empty(); },
         false},
        {"exif reader", [](const std::string& p) { return !read_exif_thumbnail(p); }, false},
    };
}

}  // namespace

TEST(PixelCeiling, OneLimitJudgedFromTheDeclaredSides) {
    struct Case {
        long long width, height;
        bool allowed;
    };
    const Case cases[] = {
        {6000, 4000, true},        {15811, 15811, true},  {250'000'000, 1, true}, {250'000'001, 1, false},
        {1, 250'000'001, false},   {15812, 15812, false}, {30000, 30000, false},  {65375, 57519, false},
        {INT_MAX, INT_MAX, false}, {0, 0, true},          {LLONG_MAX, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!pixel_limit_problem(c.width, c.height), c.allowed) << c.width << " x " << c.height;
    }
    EXPECT_EQ(pixel_limit_problem(30000, 30000).value_or(""),
              "it declares 30000 x 30000 pixels, more than the 250-megapixel limit");
    EXPECT_FALSE(pixel_limit_problem(2000, 2000, MAX_QUICK_THUMBNAIL_PIXELS));
    EXPECT_TRUE(pixel_limit_problem(2000, 2001, MAX_QUICK_THUMBNAIL_PIXELS));
}

TEST(DecodeBombs, EveryReaderRefusesAHeaderDeclaringMoreThanTheCeiling) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("bombs");
    const std::string bomb = dir.file("bomb.jpg");
    write_bytes(bomb, declared_giant_jpeg());
    ASSERT_LT(fs::file_size(bomb), 200u * 1024);
    const EyeCheck blur_only("/nonexistent/face_landmarker.task");
    ASSERT_TRUE(reset_peak_memory());
    for (const Reader& reader : every_reader(blur_only)) {
        if (std::string(reader.name) == "header size") continue;
        LogCapture log;
        EXPECT_TRUE(reader.fails(bomb)) << reader.name;
        if (reader.logs_reason) {
            EXPECT_TRUE(log.contains("Cannot read photo " + bomb +
                                     ": it declares 30000 x 30000 pixels, more than the 250-megapixel limit"))
                << reader.name << " logged:\n"
                << log.text();
        }
    }
    // The header alone is no danger: the loupe's layout still knows the photo's size.
    EXPECT_EQ(upright_size(bomb), (PixelSize{30000, 30000}));
    if (PEAK_MEMORY_MEANINGFUL) EXPECT_LT(peak_memory_mib(), 512) << "nothing was decoded at the declared size";
}

TEST(OnlyRegularFiles, EveryReaderFailsAtOnceWithTheReason) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("not_files");
    const EyeCheck blur_only("/nonexistent/face_landmarker.task");
    const std::string socket_path = dir.file("s.jpg");
    SocketFile socket(socket_path);
    ASSERT_TRUE(socket.bound) << "cannot make a socket at " << socket_path;
    fs::create_symlink("/dev/zero", dir.file("zero.jpg"));
    int fifos = 0;
    for (const Reader& reader : every_reader(blur_only)) {
        // A FIFO of its own for each reader: a reader that waited on one and was let
        // go must not leave the next reader without a writer to free it.
        FifoGate gate;
        const std::string fifo = gate.add(dir.file("b" + std::to_string(++fifos) + ".jpg"));
        const std::pair<std::string, std::string> cases[] = {
            {fifo, "it is a FIFO, not a regular file"},
            {dir.file("zero.jpg"), "it is a character device, not a regular file"},
            {socket_path, "it is a socket, not a regular file"},
        };
        for (const auto& [path, reason] : cases) {
            LogCapture log;
            const std::optional<bool> failed = run_guarded([&] { return reader.fails(path); }, gate);
            ASSERT_TRUE(failed) << reader.name << " still waits on " << path << " after " << GUARD.count()
                                << " s";
            EXPECT_TRUE(*failed) << reader.name << " on " << path;
            if (reader.logs_reason) {
                EXPECT_TRUE(log.contains("Cannot read photo " + path + ": " + reason))
                    << reader.name << " logged:\n"
                    << log.text();
            }
        }
    }
    // The RAW reader too, through its own stream.
    FifoGate gate;
    const std::string raw_fifo = gate.add(dir.file("b.nef"));
    LogCapture log;
    const auto raw_failed = run_guarded([&] { return !read_raw(raw_fifo); }, gate);
    ASSERT_TRUE(raw_failed) << "the RAW reader waits on a FIFO";
    EXPECT_TRUE(*raw_failed);
    EXPECT_TRUE(log.contains("Cannot read photo " + raw_fifo + ": it is a FIFO, not a regular file"))
        << log.text();
}

TEST(OnlyRegularFiles, TheGridOfAFolderWithAFifoNamedBJpgShowsTheOthersAndTheBrokenTile) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("fifo_grid");
    FifoGate gate;
    const std::string a = dir.file("a.jpg"), b = gate.add(dir.file("b.jpg")), c = dir.file("c.jpg");
    fs::copy_file(data_file("formats/exif_thumbnail.jpg"), a);
    fs::copy_file(data_file("astronaut_exif_rotated.jpg"), c);
    LogCapture log;
    ThumbnailLoader loader(
        160, [] {}, 2);
    for (const auto& photo : {a, b, c}) loader.fetch(photo);
    const auto deadline = std::chrono::steady_clock::now() + GUARD;
    while (loader.cache().requests_in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (loader.cache().requests_in_flight() > 0) gate.release();
    ASSERT_EQ(loader.cache().requests_in_flight(), 0u) << "a thumbnail load waits on the FIFO";
    ASSERT_TRUE(loader.cache().find(b));
    EXPECT_TRUE(is_broken_tile(*loader.cache().find(b), 160));
    for (const auto& photo : {a, c}) {
        ASSERT_TRUE(loader.cache().find(photo)) << photo;
        EXPECT_FALSE(is_broken_tile(*loader.cache().find(photo), 160)) << photo;
    }
    EXPECT_TRUE(log.contains("Cannot read photo " + b + ": it is a FIFO, not a regular file")) << log.text();
}

TEST(DecodeBombs, ACameraThumbnailDeclaringAGiantIsRefusedBeforeDecoding) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("thumbnail_bomb");
    const std::string bomb = jpeg_bytes::exif_thumbnail_bomb();
    write_bytes(dir.file("bomb.jpg"), bomb);
    ASSERT_TRUE(find_exif_thumbnail(bomb)) << "the bomb must name its thumbnail where the reader looks";
    EXPECT_FALSE(read_exif_thumbnail(dir.file("bomb.jpg")));
    EXPECT_TRUE(load_quick_thumbnail(dir.file("bomb.jpg"), 160).empty());
    // The photo itself is fine and shows as usual.
    const RgbImage thumbnail = load_thumbnail(dir.file("bomb.jpg"), 160);
    EXPECT_EQ(thumbnail.width(), 64);
    EXPECT_EQ(thumbnail.height(), 48);

    // The bound, judged on the thumbnail's own header: 2000 x 2000 may be a camera's, one row more is not.
    const std::string real = jpeg_bytes::halves_jpeg(64, 64);
    for (const auto& [height, found] : {std::pair{2000, true}, {2001, false}}) {
        const std::string thumb = jpeg_bytes::declaring(real, 2000, height);
        write_bytes(
            dir.file("bound.jpg"),
            jpeg_bytes::jpeg_with_exif(
                jpeg_bytes::tiff(1, jpeg_bytes::TIFF_SIZE, static_cast<std::uint32_t>(thumb.size())), thumb));
        EXPECT_EQ(read_exif_thumbnail(dir.file("bound.jpg")).has_value(), found) << height;
        EXPECT_EQ(jpeg_declared_size(thumb), (PixelSize{2000, height}));
    }
}

TEST(DecodeBombs, TheGridOfRealPhotosWithFourThumbnailBombsStaysUnderOnePointFiveGigabytes) {
    ASSERT_TRUE(init_image_library());
    TempDir dir("thumbnail_bombs");
    std::vector<std::string> photos = link_real_photos(dir);
    photos.push_back(dir.file("camera.jpg"));
    fs::copy_file(data_file("formats/exif_thumbnail.jpg"), photos.back());
    const std::string bomb = jpeg_bytes::exif_thumbnail_bomb();
    std::vector<std::string> bombs;
    for (int i = 1; i <= 4; ++i) {
        bombs.push_back(dir.file("bomb" + std::to_string(i) + ".jpg"));
        write_bytes(bombs.back(), bomb);
        photos.push_back(bombs.back());
    }

    ASSERT_TRUE(reset_peak_memory());
    ThumbnailLoader loader(
        160, [] {}, 2);
    for (const std::string& photo : photos) loader.fetch(photo);
    const auto deadline = std::chrono::steady_clock::now() + 4 * GUARD;
    while (loader.cache().requests_in_flight() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(loader.cache().requests_in_flight(), 0u);
    const long peak = peak_memory_mib();
    std::cout << "peak resident memory of the grid's loads: " << peak << " MiB\n";
    ::testing::Test::RecordProperty("peak_mib", static_cast<int>(peak));
    EXPECT_GT(peak, 0);
    if (PEAK_MEMORY_MEANINGFUL) EXPECT_LT(peak, PEAK_LIMIT_MIB);
    // Only the real camera thumbnail was shown ahead; the bombs show their own picture.
    EXPECT_EQ(loader.quick_thumbnails_stored(), 1u);
    for (const std::string& path : bombs) {
        ASSERT_TRUE(loader.cache().find(path));
        EXPECT_EQ(loader.cache().find(path)->width(), 64) << path;
    }
}
