/*
 * Checks how photos are found below a source folder, using small trees of files whose content is
 * plain text, since names alone decide what counts as a photo. The scan tests build a tree with
 * touch, run scan_photos or find_photos and compare the full sorted list of paths; some also
 * compare the captured log as a whole. The scan over an unreadable folder runs on a thread
 * stripped of root's reading rights. The last two tests call the helpers for endings and file
 * types directly.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "file_tree.h"
#include "test_support.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

using orvanta::testing::LogCapture;
using orvanta::testing::TempDir;

// Makes a file (and the folders above it) below `root`; returns its path.
std::string touch(const fs::path& root, const std::string& relative) {
    // The returned path is built from root as given, the same form the scan is expected to return,
    // so tests can compare the strings directly.
    orvanta::testing::write_with_folders(root / relative, "not really a photo");
    return (root / relative).string();
}

// Builds the complete expected log, one "info" line per message. Comparing it for equality means
// an extra or missing message fails the test as well.
std::string log_text(const std::vector<std::string>& messages) {
    std::string text;
    for (const auto& m : messages) text += "info " + m + "\n";
    return text;
}

// Runs `body` on a thread that has given up the capabilities which let root read
// any folder, so that a folder without read permission cannot be listed even when
// the tests run as root. Capabilities belong to a thread, so the test's own thread
// keeps them.
void run_as_ordinary_user(const std::function<void()>& body) {
    std::thread([&] {
        // A pid of 0 means the calling thread. Version 3 of the interface spreads the capability
        // bits over two 32-bit entries, hence the array of two.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            // Both capabilities have numbers below 32, so clearing them in data[0] is enough. Only
            // the effective set is changed, which is the one the kernel checks on file access.
            const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            data[0].effective &= ~mask;
            syscall(SYS_capset, &header, data);
        }
        // Runs even when the capabilities could not be changed, so a caller has to check for
        // itself that the restriction took hold.
        body();
    }).join();
}

}  // namespace

TEST(FindPhotos, MatchesByLowerCasedEndingAndSortsWholePaths) {
    TempDir tree("scan_case");
    const std::string a = touch(tree.path(), "A.jpeg");
    const std::string b = touch(tree.path(), "b.JPG");
    touch(tree.path(), "c.png.txt");
    touch(tree.path(), "d.gif");
    // The folder e.jpg is named like a photo but must not be listed itself; only the file in it
    // counts, which makes it the second folder with photos beside the root.
    const std::string f = touch(tree.path(), "e.jpg/f.png");
    const std::string g = touch(tree.path(), "g.HEIC");
    const std::string h = touch(tree.path(), "h.Nef");
    // Only the last ending counts, so a sidecar file beside a raw photo is not taken for a photo.
    touch(tree.path(), "h.Nef.xmp");
    LogCapture captured;
    const PhotoScan scan = scan_photos(tree.path().string());
    EXPECT_EQ(scan.photos, (std::vector<std::string>{a, b, f, g, h}));
    EXPECT_EQ(scan.folders_with_photos, 2u);
    EXPECT_EQ(captured.text(),
              log_text({"Searching for photos in " + tree.path().string(), "Found 5 photos in 2 folders."}));
    // Called after the log has been compared, because find_photos logs its search too and would
    // add to the captured text.
    EXPECT_EQ(find_photos(tree.path().string()), scan.photos);
}

TEST(FindPhotos, FollowsNoFolderLinksAndSkipsUnreadableFolders) {
    TempDir tree("scan_links");
    TempDir outside("scan_outside");
    const fs::path& root = tree.path();
    const std::string kept = touch(root, "kept.png");
    const std::string hidden = touch(root, ".hidden.jpg");
    const std::string deep = touch(root, "x/y/z/deep.JPEG");
    touch(outside.path(), "elsewhere.jpg");
    fs::create_directory_symlink(outside.path(), root / "link_to_folder");
    // A link to a folder is a folder even when its name ends like a photo's.
    fs::create_directory_symlink(outside.path(), root / "folder_link.jpg");
    // A link to a file, and a broken one, are files as far as the names go.
    fs::create_symlink(outside.path() / "elsewhere.jpg", root / "file_link.jpg");
    // The target never exists, yet the link is expected in the result: the scan lists names and
    // does not check that they can be opened.
    fs::create_symlink(root / "gone.png", root / "broken_link.png");
    touch(root, "locked/secret.png");
    // Shares its beginning with the locked folder's name, so skipping one must not skip the other
    // by prefix.
    const std::string also = touch(root, "locked_not/visible.png");
    fs::permissions(root / "locked", fs::perms::none);

    PhotoScan scan;
    bool locked_is_unreadable = false;
    run_as_ordinary_user([&] {
        // Probes on the same thread as the scan, as another thread could still have the
        // capabilities and open the folder.
        DIR* probe = opendir((root / "locked").c_str());
        locked_is_unreadable = probe == nullptr;
        if (probe) closedir(probe);
        scan = scan_photos(root.string());
    });
    fs::permissions(root / "locked", fs::perms::owner_all);  // so that the folder can be removed
    // Checked only after the permissions are restored, since a failed ASSERT leaves the test and
    // the temporary folder still has to be removed.
    ASSERT_TRUE(locked_is_unreadable) << "the test could not make an unreadable folder";
    const std::string r = root.string();
    EXPECT_EQ(scan.photos,
              (std::vector<std::string>{hidden, r + "/broken_link.png", r + "/file_link.jpg", kept, also, deep}));
    // The root, x/y/z and locked_not. Folders on the way, such as x, hold no photo directly and
    // are not counted.
    EXPECT_EQ(scan.folders_with_photos, 3u);
}

TEST(FindPhotos, SortsByCodePointWithoutLocaleOrNumbers) {
    TempDir tree("scan_order");
    // Made in an order that is not the expected one. IMG_10 has to come before IMG_9 because '1'
    // is less than '9', and the accented name comes last only if its bytes are compared as
    // unsigned values.
    for (const char* name : {"IMG_9.jpg", "IMG_10.jpg", "img_1.jpg", "Zebra.png", "\xC3\xA9t\xC3\xA9.jpg", "a.jpg",
                             "a-b.jpg", "a/b.jpg", "a b.jpg"}) {
        touch(tree.path(), name);
    }
    // Ends with a separator, so passing r itself as the source also tests that case.
    const std::string r = tree.path().string() + "/";
    // ' ' < '-' < '.' < '/' < digits < upper case < lower case < anything beyond ASCII.
    EXPECT_EQ(find_photos(tree.path().string()),
              (std::vector<std::string>{r + "IMG_10.jpg", r + "IMG_9.jpg", r + "Zebra.png", r + "a b.jpg",
                                        r + "a-b.jpg", r + "a.jpg", r + "a/b.jpg", r + "img_1.jpg",
                                        r + "\xC3\xA9t\xC3\xA9.jpg"}));
    // Paths are built from the source path as given; a trailing separator is not doubled.
    EXPECT_EQ(find_photos(r).front(), r + "IMG_10.jpg");
}

TEST(FindPhotos, SourcesThatAreNotFolders) {
    TempDir tree("scan_not_folders");
    const std::string file = touch(tree.path(), "single.jpg");
    {
        // A file given as the source is searched and logged like an empty folder, even though its
        // own name ends like a photo's.
        LogCapture captured;
        EXPECT_TRUE(find_photos(file).empty());
        EXPECT_EQ(captured.text(), log_text({"Searching for photos in " + file, "Found 0 photos in 0 folders."}));
    }
    // An empty path and a missing one give an empty result without a single log line, unlike the
    // file above.
    for (const std::string& nothing : {std::string(), (tree.path() / "missing").string()}) {
        LogCapture captured;
        EXPECT_TRUE(find_photos(nothing).empty());
        EXPECT_EQ(captured.text(), "") << nothing;
    }
}

TEST(FindPhotos, PhotoEndings) {
    // The names are tested as plain strings and no files are made. In each row that is raw, photo
    // is true as well: raw endings are a subset of the photo endings.
    struct Case {
        const char* name;
        bool photo;
        bool raw;  // read by LibRaw
    } cases[] = {
        {"x.jpg", true, false},      {"x.JPG", true, false},      {"x.JpEg", true, false},
        {"x.png", true, false},      {".png", true, false},       {"x.PNG", true, false},
        {"x.heic", true, false},     {"x.HEIF", true, false},     {"x.avif", true, false},
        {"x.WebP", true, false},     {"x.tif", true, false},      {"x.TIFF", true, false},
        {"x.dng", true, true},       {"x.CR2", true, true},       {"x.cr3", true, true},
        {"x.NEF", true, true},       {"x.arw", true, true},       {"x.Raf", true, true},
        {"x.orf", true, true},       {"x.RW2", true, true},       {"x.pef", true, true},
        {"x.srw", true, true},       {".dng", true, true},        {"x.png.txt", false, false},
        {"xjpg", false, false},      {"x.jp", false, false},      {"x.gif", false, false},
        {"x.jpeg ", false, false},   {"", false, false},          {"x.jpe", false, false},
        {"x.dng.xmp", false, false}, {"x.tif.bak", false, false}, {"x.crw", false, false},
        {"x.raw", false, false},     {"xnef", false, false},      {"x.heics", false, false},
    };
    for (const auto& c : cases) {
        // The quotes around the name make a trailing space, as in "x.jpeg ", visible in a failure
        // message.
        EXPECT_EQ(has_photo_extension(c.name), c.photo) << '"' << c.name << '"';
        EXPECT_EQ(has_raw_extension(c.name), c.raw) << '"' << c.name << '"';
    }
}

TEST(FindPhotos, LowerCasedEndingsAndRegularFiles) {
    // The ending starts at the last dot of the last path component: x.tar.GZ gives .gz, and the
    // dot in /a.d/photo is ignored. A name that is only an ending, like .PNG, counts as one, where
    // std::filesystem's extension() would return nothing.
    const std::pair<const char*, const char*> endings[] = {
        {"IMG_1.CR2", ".cr2"}, {"/a/b.JpEg", ".jpeg"}, {"x.tar.GZ", ".gz"}, {"/a.d/photo", ""},
        {"photo", ""},         {"/a/.PNG", ".png"},    {"x.", "."},         {"", ""},
    };
    for (const auto& [name, ending] : endings) EXPECT_EQ(lowercase_ending(name), ending) << '"' << name << '"';

    TempDir dir("regular_files");
    const std::string folder = dir.path().string();
    EXPECT_TRUE(is_regular_file(touch(dir.path(), "a.jpg")));
    std::filesystem::create_symlink(folder + "/a.jpg", folder + "/link.jpg");
    // The link is followed, so its target's type decides.
    EXPECT_TRUE(is_regular_file(folder + "/link.jpg"));
    EXPECT_FALSE(is_regular_file(folder));
    EXPECT_FALSE(is_regular_file(folder + "/missing.jpg"));
    EXPECT_FALSE(is_regular_file("/dev/null"));
    ASSERT_EQ(mkfifo((folder + "/pipe.jpg").c_str(), 0600), 0);
    // The type decides here, not the ending: the pipe is named like a photo and is still refused.
    EXPECT_FALSE(is_regular_file(folder + "/pipe.jpg"));
}
