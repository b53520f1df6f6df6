// The pure halves of the photo list: the folder helpers behind Skip Folder and
// the filters that choose the shown photos.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "controllers/photo_filter.h"
#include "model/project_manager.h"
#include "test_support.h"
#include "utils/file_operations.h"

using namespace orvanta;
using namespace orvanta::testing;

TEST(PhotoFolder, IsTheDirectoryPartBelowTheSource) {
    struct Case {
        const char* photo;
        const char* source;
        const char* folder;
    };
    const Case cases[] = {
        {"/src/a.jpg", "/src", ""},
        {"/src/a.jpg", "/src/", ""},
        {"/src/trip/a.jpg", "/src", "trip"},
        {"/src/trip/day 1/a.jpg", "/src//", "trip/day 1"},
        // A folder whose name merely starts like the source is not below it.
        {"/srcx/a.jpg", "/src", "/srcx"},
        // Photos of another source keep their whole folder.
        {"/elsewhere/b/c.png", "/src", "/elsewhere/b"},
        {"/c.png", "/src", "/"},
        {"/src/sub/x.png", "/", "src/sub"},
        {"relative/x.png", "", "relative"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(photo_folder(c.photo, c.source), c.folder) << c.photo << " below " << c.source;
    }
}

TEST(PhotoFolder, PhotosInFolderKeepTheListOrderAndSkipSubFolders) {
    const PhotoList photos{"/s/a/1.jpg", "/s/a/b/2.jpg", "/s/top.jpg", "/s/a/3.jpg", "/other/a/4.jpg"};
    EXPECT_EQ(photos_in_folder(photos, "a", "/s"), (PhotoList{"/s/a/1.jpg", "/s/a/3.jpg"}));
    EXPECT_EQ(photos_in_folder(photos, "", "/s"), PhotoList{"/s/top.jpg"});
    EXPECT_EQ(photos_in_folder(photos, "a/b", "/s"), PhotoList{"/s/a/b/2.jpg"});
    EXPECT_TRUE(photos_in_folder(photos, "missing", "/s").empty());
}

// The lists for SELECTED, REJECTED and REVIEW_REQUIRED are the document's own and
// may hold photos that the scan did not find; ALL and PENDING follow the scan.
TEST(PhotoFilter, EachFilterDrawsFromItsList) {
    const PhotoList scan{"/s/a.jpg", "/s/b.jpg", "/s/c.jpg", "/s/d.jpg", "/s/e.jpg"};
    ProjectManager project;
    project.add_selected_photos_2_active_album({"/s/c.jpg", "/gone/x.jpg", "/s/a.jpg"});
    project.add_album("Other");
    project.add_selected_photo_2_album("Other", "/s/e.jpg");
    project.add_rejected_photo("/gone/y.jpg");
    project.add_rejected_photo("/s/b.jpg");
    project.add_to_list("review_required", "/s/d.jpg");
    project.add_to_list("review_required", "/gone/z.jpg");

    const std::pair<PhotoViewOptions, PhotoList> cases[] = {
        {PhotoViewOptions::ALL, scan},
        {PhotoViewOptions::SELECTED, {"/s/c.jpg", "/gone/x.jpg", "/s/a.jpg"}},
        {PhotoViewOptions::REJECTED, {"/gone/y.jpg", "/s/b.jpg"}},
        // e.jpg is in an album other than the active one: selected, so not pending.
        {PhotoViewOptions::PENDING, {}},
        {PhotoViewOptions::REVIEW_REQUIRED, {"/s/d.jpg", "/gone/z.jpg"}},
    };
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(filter_photos(filter_input(project, filter, scan)), expected) << to_string(filter);
    }
    project.remove_album_photo("Other", "/s/e.jpg");
    EXPECT_EQ(filter_photos(filter_input(project, PhotoViewOptions::PENDING, scan)), PhotoList{"/s/e.jpg"});
}

TEST(PhotoFilter, WorksOnACopyAndLogsItsFilter) {
    ProjectManager project;
    project.add_rejected_photo("/s/a.jpg");
    FilterInput input = filter_input(project, PhotoViewOptions::REJECTED, {});
    // Later changes of the document don't reach a recompute already requested.
    project.add_rejected_photo("/s/b.jpg");
    LogCapture log_lines;
    EXPECT_EQ(filter_photos(std::move(input)), PhotoList{"/s/a.jpg"});
    EXPECT_TRUE(log_lines.contains("info Updating viewable photos. Filter: REJECTED")) << log_lines.text();
}

TEST(PhotoScanStop, AScanAskedToStopEndsEmptyWithoutItsResultLine) {
    TempDir tree("scan_stop");
    write_bytes(tree.path() / "a.jpg", "x");
    LogCapture log_lines;
    EXPECT_TRUE(find_photos(tree.path().string(), [] { return true; }).empty());
    EXPECT_FALSE(log_lines.contains("Found")) << log_lines.text();
    EXPECT_EQ(find_photos(tree.path().string(), [] { return false; }),
              PhotoList{(tree.path() / "a.jpg").string()});
}

TEST(PhotoScanStop, TheWalkStopsAtTheEntryWhereItIsToldToInsideOneLargeFolder) {
    TempDir tree("scan_stop_entry");
    for (int i = 0; i < 40; ++i) write_bytes(tree.path() / ("p" + std::to_string(i) + ".jpg"), "x");
    int asked = 0;
    // Told to stop at the sixth entry of a folder of forty: no entry is looked at after it.
    EXPECT_TRUE(find_photos(tree.path().string(), [&] { return ++asked == 6; }).empty());
    EXPECT_EQ(asked, 6);
    asked = 0;
    EXPECT_EQ(find_photos(tree.path().string(), [&] { return ++asked < 0; }).size(), 40u);
    EXPECT_GE(asked, 40);
}
