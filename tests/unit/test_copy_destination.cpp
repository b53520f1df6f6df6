/*
 * Checks how a copy decides where files go, without touching the disk. Album names first become
 * folder names, then each photo gets a path below its album's folder, and clashes are settled by
 * numbered names. The last test covers the separate check that a finished path really lies inside
 * the destination.
 */
#include <gtest/gtest.h>

#include <set>

#include "copying/copy_destination.h"

using namespace orvanta;

// A photo below the source keeps its subfolders, and one elsewhere keeps only its file name. Being
// below is decided by whole path parts after normalising: "/photos" is not below "/p", and
// "/p/../q/a.jpg" is really "/q/a.jpg". An empty source has nothing below it.
TEST(CopyDestination, LayoutKeepsTheFoldersBelowTheSourceAndOtherwiseTheFileName) {
    struct Case {
        const char* source;
        const char* photo;
        const char* expected;
    } cases[] = {
        {"/p", "/p/2023/trip/a.jpg", "/d/Default/2023/trip/a.jpg"},
        {"/p", "/p/a.jpg", "/d/Default/a.jpg"},
        {"", "/p/2023/trip/a.jpg", "/d/Default/a.jpg"},
        {"/p", "/elsewhere/x/b.jpg", "/d/Default/b.jpg"},
        // Begins with the source folder's letters but lies beside it.
        {"/p", "/photos/2023/a.jpg", "/d/Default/a.jpg"},
        {"/home/u/pics", "/home/u/pics2/s/a.jpg", "/d/Default/a.jpg"},
        {"/home/u/pics", "/home/u/pics.old/a.jpg", "/d/Default/a.jpg"},
        {"/p/", "/p/s/a.jpg", "/d/Default/s/a.jpg"},
        {"/p", "/p//s/./a.jpg", "/d/Default/s/a.jpg"},
        // Letter case counts, as it does for the photo paths.
        {"/P", "/p/s/a.jpg", "/d/Default/a.jpg"},
        {"/p", "/p/../q/a.jpg", "/d/Default/a.jpg"},
        {"/", "/x/a.jpg", "/d/Default/x/a.jpg"},
        {"photos", "photos/s/a.jpg", "/d/Default/s/a.jpg"},
    };
    for (const Case& c : cases) {
        const std::vector<CopyJob> jobs = build_copy_jobs("/d", c.source, {{"Default", {c.photo}}});
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0], (CopyJob{c.photo, c.expected})) << "source " << c.source;
    }
}

// A photo in two albums gives two jobs, and an empty album gives none.
TEST(CopyDestination, JobsAreListedAlbumByAlbumInTheirOrder) {
    const std::vector<CopyJob> jobs = build_copy_jobs(
        "/d", "/p", {{"Trip", {"/p/b.jpg", "/p/a.jpg"}}, {"Default", {"/p/a.jpg"}}, {"Empty", {}}});
    const std::vector<CopyJob> expected = {
        {"/p/b.jpg", "/d/Trip/b.jpg"}, {"/p/a.jpg", "/d/Trip/a.jpg"}, {"/p/a.jpg", "/d/Default/a.jpg"}};
    EXPECT_EQ(jobs, expected);
}

TEST(CopyDestination, TwoPhotosNeverShareAFile) {
    // Outside the source folder, photos go by file name alone: a second photo of
    // that name gets the first numbered name no other photo of the copy uses.
    const std::vector<CopyJob> jobs = build_copy_jobs(
        "/d", "/p",
        {{"Default", {"/a/IMG_9.jpg", "/b/IMG_9.jpg", "/c/IMG_9 (2).jpg", "/e/IMG_9.jpg", "/a/IMG_9.jpg"}},
         {"Trip", {"/b/IMG_9.jpg", "/p/notes", "/q/notes"}}});
    // "IMG_9 (2).jpg" is the own name of the photo from /c, so it is reserved although that photo
    // comes later: the one from /b gets (3) and the one from /e gets (4). The repeated photo from
    // /a maps to the same file again. The count is per album, so in Trip the photo from /b keeps
    // its plain name. Without an extension the number goes at the end.
    const std::vector<CopyJob> expected = {
        {"/a/IMG_9.jpg", "/d/Default/IMG_9.jpg"},     {"/b/IMG_9.jpg", "/d/Default/IMG_9 (3).jpg"},
        {"/c/IMG_9 (2).jpg", "/d/Default/IMG_9 (2).jpg"}, {"/e/IMG_9.jpg", "/d/Default/IMG_9 (4).jpg"},
        {"/a/IMG_9.jpg", "/d/Default/IMG_9.jpg"},     {"/b/IMG_9.jpg", "/d/Trip/IMG_9.jpg"},
        {"/p/notes", "/d/Trip/notes"},                {"/q/notes", "/d/Trip/notes (2)"}};
    EXPECT_EQ(jobs, expected);
}

TEST(CopyDestination, UnusableAlbumNamesGetSafeFoldersThatNoOtherAlbumUses) {
    using Names = std::vector<std::string>;
    struct Case {
        Names albums;
        Names folders;
    } cases[] = {
        {{"Default", "Trip 2023", "ಕನ್ನಡ", "..x", ".hidden"},
         {"Default", "Trip 2023", "ಕನ್ನಡ", "..x", ".hidden"}},
        {{"a/b", "../etc", "/"}, {"a_b", ".._etc", "_"}},
        {{"", ".", "..", "/", std::string("a\0b", 3)}, {"_", "_ (2)", "__", "_ (3)", "a_b"}},
        // A later album whose real name is the replacement keeps it.
        {{"a/b", "a_b"}, {"a_b (2)", "a_b"}},
        {{"", ".", "_ (2)"}, {"_", "_ (3)", "_ (2)"}},
    };
    // In the third row "" becomes "_", "." becomes "_ (2)", ".." becomes "__" and "/" becomes "_
    // (3)". The explicit length 3 there keeps the zero byte in the name, which a plain literal
    // would cut off.
    for (const Case& c : cases) {
        const Names folders = album_folder_names(c.albums);
        EXPECT_EQ(folders, c.folders);
        // A set drops repeats, so equal sizes mean that no two albums share a folder.
        EXPECT_EQ(std::set<std::string>(folders.begin(), folders.end()).size(), folders.size());
        for (const std::string& folder : folders) EXPECT_TRUE(usable_as_folder_name(folder)) << folder;
    }
}

// Both paths are compared in normalised form and by whole parts, so "/dx" is not inside "/d". A
// path that ends in a slash or in ".." names a folder and is refused even within the destination,
// and an empty destination contains nothing.
TEST(CopyDestination, OnlyFilesStrictlyInsideTheDestinationAreAccepted) {
    struct Case {
        const char* dest;
        const char* destination;
        bool inside;
    } cases[] = {
        {"/d/A/x.jpg", "/d", true},
        {"/d/A/x.jpg", "/d/", true},
        {"/d/./A//x.jpg", "/d", true},
        {"/d", "/d", false},
        {"/d/", "/d", false},
        {"/d/A/", "/d", false},
        {"/d/A/..", "/d", false},
        {"/d/../x.jpg", "/d", false},
        {"/d/A/../../etc/passwd", "/d", false},
        {"/dx/a.jpg", "/d", false},
        {"relative/a.jpg", "/d", false},
        {"", "/d", false},
        {"/d/a.jpg", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lies_inside_destination(c.dest, c.destination), c.inside)
            << c.dest << " in " << c.destination;
    }
}
