#include "utils/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "utils/logger.h"

namespace orvanta {

namespace {

// Lower case; a name matches whatever the case of its ending.
constexpr std::array<std::string_view, 9> LIBVIPS_ENDINGS = {".jpg",  ".jpeg", ".png", ".heic", ".heif",
                                                             ".avif", ".webp", ".tif", ".tiff"};
constexpr std::array<std::string_view, 10> RAW_ENDINGS = {".dng", ".cr2", ".cr3", ".nef", ".arw",
                                                          ".raf", ".orf", ".rw2", ".pef", ".srw"};

bool ends_with_ignoring_case(std::string_view name, std::string_view ending) {
    const std::size_t length = ending.size();
    if (name.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        char c = name[name.size() - length + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i]) return false;
    }
    return true;
}

std::string join(const std::string& folder, const char* name) {
    std::string path;
    path.reserve(folder.size() + 1 + std::strlen(name));
    path += folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// What the walk needs to know about an entry; readdir's type saves a stat for
// nearly all of them.
enum class EntryKind { folder, link, other };

EntryKind kind_of(int folder_fd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR: return EntryKind::folder;
        case DT_LNK: return EntryKind::link;
        case DT_UNKNOWN: break;
        default: return EntryKind::other;
    }
    struct stat info {};
    if (fstatat(folder_fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(info.st_mode)) return EntryKind::folder;
    return S_ISLNK(info.st_mode) ? EntryKind::link : EntryKind::other;
}

bool links_to_folder(int folder_fd, const char* name) {
    struct stat info {};
    return fstatat(folder_fd, name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Adds the photos of one folder to `scan` and its sub-folders to `pending`.
// A folder that cannot be listed adds nothing. False when `should_stop` ended it.
bool scan_folder(const std::string& folder, PhotoScan& scan, std::vector<std::string>& pending,
                 const ScanStop& should_stop) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return true;
    const int fd = dirfd(listing);
    bool holds_photo = false;
    while (const dirent* entry = readdir(listing)) {
        // Asked per entry, not per folder: one folder of a slow drive can take long.
        if (should_stop && should_stop()) {
            closedir(listing);
            return false;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const EntryKind kind = kind_of(fd, *entry);
        if (kind == EntryKind::folder) {
            pending.push_back(join(folder, name));
            continue;
        }
        if (!has_photo_extension(name)) continue;
        // A link to a folder counts as a folder (and is not followed); any other link,
        // broken ones too, as a file.
        if (kind == EntryKind::link && links_to_folder(fd, name)) continue;
        scan.photos.push_back(join(folder, name));
        holds_photo = true;
    }
    closedir(listing);
    if (holds_photo) ++scan.folders_with_photos;
    return true;
}

}  // namespace

bool has_photo_extension(std::string_view name) {
    return has_raw_extension(name) || std::any_of(LIBVIPS_ENDINGS.begin(), LIBVIPS_ENDINGS.end(), [name](auto ending) {
               return ends_with_ignoring_case(name, ending);
           });
}

bool has_raw_extension(std::string_view name) {
    return std::any_of(RAW_ENDINGS.begin(), RAW_ENDINGS.end(),
                       [name](auto ending) { return ends_with_ignoring_case(name, ending); });
}

bool has_jpeg_extension(std::string_view name) {
    return ends_with_ignoring_case(name, ".jpg") || ends_with_ignoring_case(name, ".jpeg");
}

std::string lowercase_ending(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    std::string ending;
    if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) return ending;
    for (char c : name.substr(dot)) ending += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return ending;
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

PhotoScan scan_photos(const std::string& source_dir, const ScanStop& should_stop) {
    PhotoScan scan;
    struct stat info {};
    if (source_dir.empty() || stat(source_dir.c_str(), &info) != 0) return scan;
    log().info("Searching for photos in " + source_dir);
    std::vector<std::string> pending{source_dir};
    while (!pending.empty()) {
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        if (!scan_folder(folder, scan, pending, should_stop)) return {};
    }
    // Byte order of UTF-8 is code-point order; std::string compares bytes unsigned.
    std::sort(scan.photos.begin(), scan.photos.end());
    log().info("Found " + std::to_string(scan.photos.size()) + " photos in " +
               std::to_string(scan.folders_with_photos) + " folders.");
    return scan;
}

std::string photo_folder(const std::string& photo_path, const std::string& source_dir) {
    std::string_view relative(photo_path);
    std::string_view source(source_dir);
    while (source.size() > 1 && source.back() == '/') source.remove_suffix(1);
    const bool below = !source.empty() && relative.size() > source.size() && relative.starts_with(source) &&
                       (source.back() == '/' || relative[source.size()] == '/');
    if (below) {
        relative.remove_prefix(source.size());
        while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    }
    const std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A photo in the root folder, outside the source, still has a folder of its own.
    if (slash == 0) return "/";
    return std::string(relative.substr(0, slash));
}

std::vector<std::string> photos_in_folder(const std::vector<std::string>& photos, const std::string& folder,
                                          const std::string& source_dir) {
    std::vector<std::string> in_folder;
    for (const auto& photo : photos) {
        if (photo_folder(photo, source_dir) == folder) in_folder.push_back(photo);
    }
    return in_folder;
}

std::vector<std::string> find_photos(const std::string& source_dir, const ScanStop& should_stop) {
    return scan_photos(source_dir, should_stop).photos;
}

}  // namespace orvanta
