#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "utils/file_operations.h"
#include "utils/logger.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

struct Tree {
    fs::path root;
    explicit Tree(const std::string& name)
        : root(fs::temp_directory_path() / ("orvanta_scan_" + name + "_" + std::to_string(::getpid()))) {
        remove();
        fs::create_directories(root);
    }
    ~Tree() { remove(); }
    void remove() {
        std::error_code ignored;
        if (fs::exists(root, ignored)) {
            for (const auto& e : fs::recursive_directory_iterator(root, ignored))
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(root, ignored);
    }
    std::string file(const std::string& relative) const {
        const fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "not really a photo";
        return p.string();
    }
    std::string folder(const std::string& relative) const {
        fs::create_directories(root / relative);
        return (root / relative).string();
    }
};

// The messages the log received while it lived.
class LogCapture {
public:
    LogCapture() : _sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(100)) { log().sinks().push_back(_sink); }
    ~LogCapture() { std::erase(log().sinks(), _sink); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : _sink->last_raw()) out.emplace_back(m.payload.begin(), m.payload.end());
        return out;
    }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> _sink;
};

// Runs `body` on a thread that has given up the capabilities which let root read
// any folder, so that a folder without read permission cannot be listed even when
// the tests run as root. Capabilities belong to a thread, so the test's own thread
// keeps them.
void run_as_ordinary_user(const std::function<void()>& body) {
    std::thread([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            data[0].effective &= ~mask;
            syscall(SYS_capset, &header, data);
        }
        body();
    }).join();
}

}  // namespace

TEST(FindPhotos, MatchesByLowerCasedEndingAndSortsWholePaths) {
    Tree tree("part_case");
    const std::string a = tree.file("A.jpeg");
    const std::string b = tree.file("b.JPG");
    tree.file("c.png.txt");
    tree.file("d.gif");
    const std::string f = tree.file("e.jpg/f.png");
    LogCapture captured;
    const PhotoScan scan = scan_photos(tree.root.string());
    EXPECT_EQ(scan.photos, (std::vector<std::string>{a, b, f}));
    EXPECT_EQ(scan.folders_with_photos, 2u);
    EXPECT_EQ(captured.messages(), (std::vector<std::string>{"Searching for photos in " + tree.root.string(),
                                                             "Found 3 photos in 2 folders."}));
    EXPECT_EQ(find_photos(tree.root.string()), scan.photos);
}

TEST(FindPhotos, FollowsNoFolderLinksAndSkipsUnreadableFolders) {
    Tree tree("links");
    Tree outside("outside");
    const std::string kept = tree.file("kept.png");
    const std::string hidden = tree.file(".hidden.jpg");
    const std::string deep = tree.file("x/y/z/deep.JPEG");
    outside.file("elsewhere.jpg");
    fs::create_directory_symlink(outside.root, tree.root / "link_to_folder");
    // A link to a folder is a folder even when its name ends like a photo's.
    fs::create_directory_symlink(outside.root, tree.root / "folder_link.jpg");
    // A link to a file, and a broken one, are files as far as the names go.
    fs::create_symlink(outside.root / "elsewhere.jpg", tree.root / "file_link.jpg");
    fs::create_symlink(tree.root / "gone.png", tree.root / "broken_link.png");
    tree.file("locked/secret.png");
    const std::string also = tree.file("locked_not/visible.png");
    fs::permissions(tree.root / "locked", fs::perms::none);

    PhotoScan scan;
    bool locked_is_unreadable = false;
    run_as_ordinary_user([&] {
        DIR* probe = opendir((tree.root / "locked").c_str());
        locked_is_unreadable = probe == nullptr;
        if (probe) closedir(probe);
        scan = scan_photos(tree.root.string());
    });
    ASSERT_TRUE(locked_is_unreadable) << "the test could not make an unreadable folder";
    const std::string root = tree.root.string();
    EXPECT_EQ(scan.photos, (std::vector<std::string>{root + "/.hidden.jpg", root + "/broken_link.png",
                                                     root + "/file_link.jpg", kept, also, deep}));
    EXPECT_EQ(hidden, root + "/.hidden.jpg");
    EXPECT_EQ(scan.folders_with_photos, 3u);
}

TEST(FindPhotos, SortsByCodePointWithoutLocaleOrNumbers) {
    Tree tree("order");
    for (const char* name : {"IMG_9.jpg", "IMG_10.jpg", "img_1.jpg", "Zebra.png", "\xC3\xA9t\xC3\xA9.jpg", "a.jpg",
                             "a-b.jpg", "a/b.jpg", "a b.jpg"}) {
        tree.file(name);
    }
    const std::string r = tree.root.string() + "/";
    // ' ' < '-' < '.' < '/' < digits < upper case < lower case < anything beyond ASCII.
    EXPECT_EQ(find_photos(tree.root.string()),
              (std::vector<std::string>{r + "IMG_10.jpg", r + "IMG_9.jpg", r + "Zebra.png", r + "a b.jpg",
                                        r + "a-b.jpg", r + "a.jpg", r + "a/b.jpg", r + "img_1.jpg",
                                        r + "\xC3\xA9t\xC3\xA9.jpg"}));
    // Paths are built from the source path as given; a trailing separator is not doubled.
    EXPECT_EQ(find_photos(r).front(), r + "IMG_10.jpg");
}

TEST(FindPhotos, SourcesThatAreNotFolders) {
    Tree tree("not_folders");
    const std::string file = tree.file("single.jpg");
    {
        LogCapture captured;
        EXPECT_TRUE(find_photos(file).empty());
        EXPECT_EQ(captured.messages(),
                  (std::vector<std::string>{"Searching for photos in " + file, "Found 0 photos in 0 folders."}));
    }
    for (const std::string& nothing : {std::string(), (tree.root / "missing").string()}) {
        LogCapture captured;
        EXPECT_TRUE(find_photos(nothing).empty());
        EXPECT_TRUE(captured.messages().empty()) << nothing;
    }
}

TEST(FindPhotos, PhotoEndings) {
    struct Case {
        const char* name;
        bool photo;
    } cases[] = {{"x.jpg", true},   {"x.JPG", true},      {"x.JpEg", true},  {"x.png", true}, {".png", true},
                 {"x.PNG", true},   {"x.png.txt", false}, {"xjpg", false},   {"x.jp", false}, {"x.gif", false},
                 {"x.jpeg ", false}, {"", false},         {"x.jpe", false}};
    for (const auto& c : cases) EXPECT_EQ(has_photo_extension(c.name), c.photo) << '"' << c.name << '"';
}
