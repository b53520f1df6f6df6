// Nothing is written through a symbolic link below the destination folder or at
// a sidecar's name: an album or sub-folder that is a link fails its jobs, a
// sidecar that is a link (to another photo's sidecar, or dangling out of the
// tree) is left as it is and reported. The destination folder itself, the
// user's choice, may be a link.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "copying/copy_job.h"
#include "copying/decision_sidecars.h"
#include "copying/destination_locks.h"
#include "file_tree.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

const XmpDecision DECISION{"Default", {}, false};

CopyJobResult copy_with_decision(const std::string& src, const std::string& dest,
                                 const std::string& destination) {
    DestinationLocks locks;
    return run_copy_job({src, dest, DECISION}, destination, locks);
}

std::string raw_photo() { return read_bytes(std::string(ORVANTA_TEST_DATA) + "/raw/cat.dng"); }

}  // namespace

TEST(CopyLinks, AFolderBelowTheDestinationThatIsALinkIsNotWrittenThrough) {
    struct Case {
        const char* link;  // below the destination, pointing outside it
        const char* dest;  // below the destination
    } cases[] = {{"Default", "Default/a.jpg"}, {"Default/2023", "Default/2023/a.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        TempDir dir("link_folder");
        write_with_folders(dir.file("src/a.jpg"), "photo");
        fs::create_directories(dir.file("outside"));
        fs::create_directories(fs::path(dir.file(std::string("dest/") + c.link)).parent_path());
        fs::create_directory_symlink(dir.file("outside"), dir.file(std::string("dest/") + c.link));
        const CopyJobResult result = copy_with_decision(
            dir.file("src/a.jpg"), dir.file(std::string("dest/") + c.dest), dir.file("dest"));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.reason.find("is a symbolic link"), std::string::npos) << result.reason;
        EXPECT_TRUE(fs::is_empty(dir.file("outside")));
    }
}

TEST(CopyLinks, TheDestinationFolderItselfMayBeALink) {
    TempDir dir("link_destination");
    write_with_folders(dir.file("src/a.jpg"), "photo");
    fs::create_directories(dir.file("disk/photos"));
    fs::create_directory_symlink(dir.file("disk/photos"), dir.file("photos"));
    const CopyJobResult result =
        copy_with_decision(dir.file("src/a.jpg"), dir.file("photos/Default/a.jpg"), dir.file("photos"));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(read_bytes(dir.file("disk/photos/Default/a.jpg")), "photo");
}

// A RAW's copy is made; its sidecar's name is a link to another photo's
// sidecar, or dangling out of the tree: neither is written or made.
TEST(CopyLinks, ASidecarInTheDestinationThatIsALinkIsLeftAndReported) {
    TempDir dir("link_sidecar");
    write_with_folders(dir.file("outside/other.xmp"), "another photo's sidecar");
    const std::string kinds[] = {dir.file("outside/other.xmp"), dir.file("outside/missing.xmp")};
    for (const std::string& target : kinds) {
        SCOPED_TRACE(target);
        const std::string stem = fs::path(target).stem().string();
        write_with_folders(dir.file("src/" + stem + ".dng"), raw_photo());
        fs::create_directories(dir.file("dest/Default"));
        fs::create_symlink(target, dir.file("dest/Default/" + stem + ".dng.xmp"));
        const CopyJobResult result = copy_with_decision(
            dir.file("src/" + stem + ".dng"), dir.file("dest/Default/" + stem + ".dng"), dir.file("dest"));
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_NE(result.xmp_error.find("is a symbolic link"), std::string::npos) << result.xmp_error;
        EXPECT_EQ(read_bytes(dir.file("dest/Default/" + stem + ".dng")), raw_photo());
        EXPECT_TRUE(fs::is_symlink(dir.file("dest/Default/" + stem + ".dng.xmp")));
    }
    EXPECT_EQ(read_bytes(dir.file("outside/other.xmp")), "another photo's sidecar");
    EXPECT_FALSE(fs::exists(dir.file("outside/missing.xmp")));
}

// Write Decisions to Sidecars beside the originals: a sidecar linking to
// another photo's sidecar, or dangling out of the tree, is reported and left.
TEST(CopyLinks, ASidecarBesideAnOriginalThatIsALinkIsLeftAndReported) {
    TempDir dir("link_original_sidecar");
    const std::string a = dir.file("src/a.jpg");
    const std::string b = dir.file("src/b.jpg");
    const std::string c = dir.file("src/c.jpg");
    for (const std::string& photo : {a, b, c}) write_with_folders(photo, "photo");
    fs::create_directories(dir.file("outside"));
    ASSERT_EQ(write_decision_sidecar(sidecar_path_for(b), {"Best", {}, false}), "");
    const std::string b_sidecar = read_bytes(sidecar_path_for(b));
    fs::create_symlink(sidecar_path_for(b), sidecar_path_for(a));
    fs::create_symlink(dir.file("outside/c.xmp"), sidecar_path_for(c));

    const SidecarReport report = write_decision_sidecars({{a, {{}, {}, true}}, {c, {{}, {}, true}}});
    EXPECT_EQ(report.written, 0u);
    ASSERT_EQ(report.failures.size(), 2u);
    for (const std::string& failure : report.failures)
        EXPECT_NE(failure.find("is a symbolic link"), std::string::npos) << failure;
    EXPECT_EQ(read_bytes(sidecar_path_for(b)), b_sidecar);
    EXPECT_FALSE(fs::exists(dir.file("outside/c.xmp")));
    EXPECT_TRUE(fs::is_empty(dir.file("outside")));
}
