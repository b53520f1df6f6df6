#include "copying/copy_destination.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// A normalised folder without the trailing separator that normalisation keeps,
// so that its components compare with those of the paths below it.
fs::path normal_folder(const std::string& folder) {
    fs::path normal = fs::path(folder).lexically_normal();
    if (normal.filename().empty() && normal != normal.root_path()) normal = normal.parent_path();
    return normal;
}

std::string safe_folder_name(const std::string& name) {
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '/', '_');
    std::replace(safe.begin(), safe.end(), '\0', '_');
    if (safe.empty()) return "_";
    if (safe == "." || safe == "..") return std::string(safe.size(), '_');
    return safe;
}

}  // namespace

bool usable_as_folder_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<std::string> album_folder_names(const std::vector<std::string>& album_names) {
    // Usable names are taken first: a replacement must not land in the folder of
    // an album that comes later in the list.
    std::set<std::string> taken;
    for (const std::string& name : album_names) {
        if (usable_as_folder_name(name)) taken.insert(name);
    }
    std::vector<std::string> folders;
    folders.reserve(album_names.size());
    for (const std::string& name : album_names) {
        if (usable_as_folder_name(name)) {
            folders.push_back(name);
            continue;
        }
        const std::string base = safe_folder_name(name);
        std::string folder = base;
        for (int n = 2; taken.count(folder) != 0; ++n) folder = base + " (" + std::to_string(n) + ")";
        taken.insert(folder);
        folders.push_back(folder);
    }
    return folders;
}

std::optional<std::string> path_below(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.empty()) return std::nullopt;
    const fs::path base = normal_folder(folder);
    const fs::path normal = fs::path(path).lexically_normal();
    fs::path relative;
    if (base == ".") {
        // Every relative path that does not climb out lies below the current folder.
        if (normal.is_absolute() || *normal.begin() == "..") return std::nullopt;
        relative = normal;
    } else {
        auto [base_end, rest] = std::mismatch(base.begin(), base.end(), normal.begin(), normal.end());
        if (base_end != base.end()) return std::nullopt;
        for (; rest != normal.end(); ++rest) relative /= *rest;
    }
    // The folder itself, or a path ending in a separator, names no file below it.
    if (relative.empty() || relative == "." || relative.filename().empty()) return std::nullopt;
    return relative.string();
}

std::string destination_path(const std::string& destination, const std::string& album_folder,
                             const std::string& photo_path, const std::string& source_folder) {
    const std::optional<std::string> below = path_below(photo_path, source_folder);
    const fs::path tail = below ? fs::path(*below) : fs::path(photo_path).lexically_normal().filename();
    return (fs::path(destination) / album_folder / tail).string();
}

std::vector<CopyJob> build_copy_jobs(const std::string& destination, const std::string& source_folder,
                                     const std::vector<AlbumPhotos>& albums, const RawPartnerOf& raw_partner,
                                     const DecisionOf& decision_of) {
    std::vector<std::string> names;
    names.reserve(albums.size());
    for (const AlbumPhotos& album : albums) names.push_back(album.name);
    const std::vector<std::string> folders = album_folder_names(names);

    std::vector<CopyJob> jobs;
    for (std::size_t i = 0; i < albums.size(); ++i) {
        for (const std::string& photo : albums[i].photos) {
            jobs.push_back({photo, destination_path(destination, folders[i], photo, source_folder)});
            if (decision_of) jobs.back().decision = decision_of(albums[i].name, photo);
        }
    }
    give_each_photo_its_own_file(jobs);
    if (!raw_partner) return jobs;
    // The RAW follows its photo's final name, so that a numbered JPEG keeps its RAW beside it.
    std::vector<CopyJob> with_partners;
    with_partners.reserve(jobs.size());
    for (CopyJob& job : jobs) {
        const std::optional<std::string> raw = raw_partner(job.src);
        std::string raw_dest = raw ? partner_destination(job.dest, *raw) : std::string();
        std::optional<XmpDecision> decision = job.decision;
        if (raw) job.pair = CopyPair{job.src, job.dest, *raw};
        std::optional<CopyPair> pair = job.pair;
        with_partners.push_back(std::move(job));
        if (raw) with_partners.push_back({*raw, std::move(raw_dest), std::move(decision), std::move(pair)});
    }
    return with_partners;
}

std::string partner_destination(const std::string& photo_dest, const std::string& raw_path) {
    const fs::path dest(photo_dest);
    return (dest.parent_path() / (dest.stem().string() + fs::path(raw_path).extension().string())).string();
}

std::string numbered_file_name(const std::string& path, int number) {
    const fs::path file(path);
    const std::string suffix = " (" + std::to_string(number) + ")";
    return (file.parent_path() / (file.stem().string() + suffix + file.extension().string())).string();
}

void give_each_photo_its_own_file(std::vector<CopyJob>& jobs) {
    // Every path a job asks for is reserved first, so that a numbered name never
    // lands on the file another photo of the same copy goes to.
    std::set<std::string> taken;
    std::map<std::string, std::string> photo_of;
    for (const CopyJob& job : jobs) {
        taken.insert(job.dest);
        photo_of.emplace(job.dest, job.src);
    }
    for (CopyJob& job : jobs) {
        if (photo_of.at(job.dest) == job.src) continue;
        std::string numbered;
        for (int n = 2; numbered.empty() || taken.count(numbered) != 0; ++n) numbered = numbered_file_name(job.dest, n);
        taken.insert(numbered);
        job.dest = numbered;
    }
}

bool lies_inside_destination(const std::string& dest, const std::string& destination) {
    return path_below(dest, destination).has_value();
}

}  // namespace orvanta
