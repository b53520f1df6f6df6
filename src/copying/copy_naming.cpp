/*
 * Finds a copy's name by trying numbers upwards, testing each against the names claimed by other
 * photos and against what the folder holds. choose_name does this for one file. pair_number tests
 * both files of a pair at each number, and run_copy_job hands its answer to choose_name as the
 * number to start from.
 */
#include "copying/copy_naming.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "copying/copy_destination.h"
#include "copying/same_picture.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

enum class NameHolds { nothing, same_picture, other_file };

// What the folder holds under the file name of `path`. Anything but a regular
// file (a link, a folder, a FIFO) is another file, never looked into.
NameHolds look_at(int folder_fd, const std::string& path, const SourceFile* photo) {
    const std::string name = fs::path(path).filename().string();
    struct stat info {};
    // Only ENOENT means free; any other error counts as taken. A dangling link is taken too, since
    // the link itself is examined.
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NameHolds::nothing : NameHolds::other_file;
    if (!S_ISREG(info.st_mode) || !photo) return NameHolds::other_file;
    // The entry may change after fstatat: O_NOFOLLOW refuses a link put there since, and
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    const FileHandle found(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!found.valid()) return NameHolds::other_file;
    return same_picture(photo->handle.get(), found.get(), name) ? NameHolds::same_picture
                                                                : NameHolds::other_file;
}

}  // namespace

std::string name_with_number(const std::string& planned, int number) {
    return number <= 1 ? planned : numbered_file_name(planned, number);
}

NameChoice choose_name(int folder_fd, const CopyJob& job, const SourceFile& source, CopyClaims& claims,
                       int first) {
    for (int number = std::max(first, 1); number <= MOST_NUMBERS; ++number) {
        const std::string name = name_with_number(job.dest, number);
        if (!claims.may_claim(name, job.src)) continue;
        const NameHolds holds = look_at(folder_fd, name, &source);
        // The claim comes last, so a name holding another file is not claimed here. It can still
        // fail after may_claim agreed, if another job took the name in between.
        if (holds == NameHolds::other_file || !claims.claim(name, job.src)) continue;
        return {number, holds == NameHolds::same_picture};
    }
    return {0, false};
}

int pair_number(int folder_fd, const CopyJob& job, const SourceFile& source, CopyClaims& claims) {
    const CopyPair& pair = *job.pair;
    const bool is_photo = job.src == pair.photo;
    const std::string& partner = is_photo ? pair.raw : pair.photo;
    const std::string partner_dest = is_photo ? partner_destination(job.dest, pair.raw) : pair.photo_dest;
    // The key is built from the pair alone, so it is the same whichever job asks; photo_dest keeps
    // apart one photo copied to two albums.
    return claims.settle("pair\n" + pair.photo_dest + "\n" + pair.photo, [&] {
        // A partner that cannot be read is judged by its claim alone; its own job will fail.
        SourceFile partner_source;
        const bool readable = open_source(partner, partner_source).empty();
        for (int number = 1; number <= MOST_NUMBERS; ++number) {
            const std::string mine = name_with_number(job.dest, number);
            const std::string theirs = name_with_number(partner_dest, number);
            if (!claims.may_claim(mine, job.src) || !claims.may_claim(theirs, partner)) continue;
            // A number must suit both names: if "x.jpg" is free but "x.CR2" holds another picture,
            // 1 is passed over and 2 is tried for both.
            if (look_at(folder_fd, mine, &source) == NameHolds::other_file) continue;
            if (readable && look_at(folder_fd, theirs, &partner_source) == NameHolds::other_file) continue;
            if (claims.claim(mine, job.src) && claims.claim(theirs, partner)) return number;
        }
        // With no common number, each job searches from 1 in choose_name.
        return 1;
    });
}

}  // namespace orvanta
