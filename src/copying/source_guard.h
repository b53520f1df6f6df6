#pragma once
// Keeping the copy off the originals. A destination folder that is the source
// folder, lies inside it or holds it is refused before any job is made; a job
// whose file would be one of the project's photos fails before anything is
// written.
//
// Links are resolved once per copy, for the two folders only (two realpath
// calls, cheap enough for the user-interface thread); every photo and job path
// is then put onto those resolved folders by its components, so that checking
// thousands of photos reads nothing from the disk. A photo outside the source
// folder is compared as it is written (normalised); same_file() is the job's own
// last check, on its worker thread, for links this cannot see.
//
// Plain values; any thread.

#include <string>
#include <unordered_set>
#include <vector>

namespace orvanta {

struct CopyJob;

enum class FolderOverlap { none, same, destination_inside_source, source_inside_destination };

// The "overlap" value of the refusal's event: "same", "destination_inside_source",
// "source_inside_destination" (empty for none).
const char* overlap_name(FolderOverlap overlap);

// `path` made absolute, with its links resolved as far as it exists and the rest
// added by components (a destination not made yet resolves to where it will be).
// Reads the disk; a path that cannot be resolved is only normalised.
std::string resolved_path(const std::string& path);

// How two resolved folders lie, by whole components: "/photos" and "/photos-old"
// do not overlap. Touches nothing.
FolderOverlap folder_overlap(const std::string& source, const std::string& destination);

// Whether `a` and `b` name one existing file (the same device and inode).
bool same_file(const std::string& a, const std::string& b);

// The reason of a job refused because its file would be one of the project's photos.
inline constexpr const char* ONTO_A_PHOTO_REASON =
    "the destination is one of the project's photos; it is left as it is";
// The "reason" of the "copy_error" that refuses an overlapping destination.
inline constexpr const char* OVERLAP_REASON = "destination_overlaps_source";

class SourceGuard {
public:
    // Resolves both folders; `source_folder` may be empty (no source set).
    SourceGuard(const std::string& source_folder, const std::string& destination);

    FolderOverlap overlap() const { return _overlap; }
    const std::string& resolved_source() const { return _source; }
    const std::string& resolved_destination() const { return _destination; }

    // `path` put onto the resolved folder it lies below (the destination, then
    // the source); normalised as it is otherwise. Touches nothing.
    std::string resolved_lexically(const std::string& path) const;

    // For each job, whether its file would be one of `photos`.
    std::vector<bool> jobs_onto_photos(const std::vector<CopyJob>& jobs,
                                       const std::vector<std::string>& photos) const;

private:
    std::string _source_as_given;
    std::string _destination_as_given;
    std::string _source;
    std::string _destination;
    FolderOverlap _overlap = FolderOverlap::none;
};

}  // namespace orvanta
