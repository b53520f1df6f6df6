/*
 * Compares folders, photos and job destinations as resolved, normalised texts to find a copy that
 * would land on an original. The SourceGuard constructor reads the disk once to resolve the two
 * folders; after that resolved_lexically swaps a folder as it was given for its resolved form, and
 * jobs_onto_photos looks the results up in a set. same_file stands apart and asks the disk about
 * two paths.
 */
#include "copying/source_guard.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// Normalised, without a trailing separator ("/a/b/" and "/a/./b" give "/a/b").
std::string normal_text(const fs::path& path) {
    // Works on the text alone. The size check below keeps the root "/" from becoming empty.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// `path` below `folder` put below `resolved` instead; nothing when it is not below.
std::optional<std::string> moved_onto(const std::string& path, const std::string& folder,
                                      const std::string& resolved) {
    // No source folder is set; nothing can lie below it.
    if (folder.empty()) return std::nullopt;
    if (normal_text(path) == normal_text(folder)) return resolved;
    const std::optional<std::string> below = path_below(path, folder);
    if (!below) return std::nullopt;
    // With folder "/link" resolved to "/mnt/photos", "/link/x/a.jpg" becomes
    // "/mnt/photos/x/a.jpg".
    return normal_text(fs::path(resolved) / *below);
}

}  // namespace

const char* overlap_name(FolderOverlap overlap) {
    switch (overlap) {
        case FolderOverlap::same:
            return "same";
        case FolderOverlap::destination_inside_source:
            return "destination_inside_source";
        case FolderOverlap::source_inside_destination:
            return "source_inside_destination";
        case FolderOverlap::none:
            break;
    }
    return "";
}

std::string resolved_path(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    // Made absolute first, so that a relative path that does not exist yet still gives a full path
    // to compare. On an error the path is used as it was given.
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    return normal_text(ec ? absolute : resolved);
}

// Expects both paths resolved already; links are not seen here. Equal folders are sorted out
// first, then "/photos/out" in "/photos" gives destination_inside_source. An empty folder overlaps
// nothing.
FolderOverlap folder_overlap(const std::string& source, const std::string& destination) {
    if (source.empty() || destination.empty()) return FolderOverlap::none;
    if (normal_text(source) == normal_text(destination)) return FolderOverlap::same;
    if (path_below(destination, source)) return FolderOverlap::destination_inside_source;
    if (path_below(source, destination)) return FolderOverlap::source_inside_destination;
    return FolderOverlap::none;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // stat follows links, so a symbolic or hard link to the same file counts as that file. A path
    // that cannot be looked at, such as a destination not written yet, gives false.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Members are initialised in the order of their declaration, so _overlap must stay declared after
// _source and _destination, which it reads.
SourceGuard::SourceGuard(const std::string& source_folder, const std::string& destination)
    : _source_as_given(source_folder),
      _destination_as_given(destination),
      _source(resolved_path(source_folder)),
      _destination(resolved_path(destination)),
      _overlap(folder_overlap(_source, _destination)) {}

std::string SourceGuard::resolved_lexically(const std::string& path) const {
    // The destination goes first because it may be written below the source yet lead elsewhere:
    // with source "/p" and "/p/out" a link to "/mnt/out", "/p/out/a.jpg" must become
    // "/mnt/out/a.jpg". Trying the source first would leave it under "/p".
    if (auto moved = moved_onto(path, _destination_as_given, _destination)) return *moved;
    if (auto moved = moved_onto(path, _source_as_given, _source)) return *moved;
    return normal_text(path);
}

std::vector<bool> SourceGuard::jobs_onto_photos(const std::vector<CopyJob>& jobs,
                                                const std::vector<std::string>& photos) const {
    std::unordered_set<std::string> originals;
    originals.reserve(photos.size());
    // Photos and job destinations must go through the same resolved_lexically, or two spellings of
    // one file would not match. The result has one entry for each job, in the order of `jobs`.
    for (const std::string& photo : photos) originals.insert(resolved_lexically(photo));
    std::vector<bool> onto(jobs.size(), false);
    for (std::size_t i = 0; i < jobs.size(); ++i)
        onto[i] = originals.count(resolved_lexically(jobs[i].dest)) > 0;
    return onto;
}

}  // namespace orvanta
