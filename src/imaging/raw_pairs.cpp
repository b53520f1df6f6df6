/*
 * Matches RAW files to the JPEG or HEIC with the same folder and stem, within a given list or on
 * disk. The list version first picks a leader and a RAW per stem by index, then moves out the
 * paths that were not folded. The disk version answers from a cached folder listing, so one finder
 * does not notice files added later.
 */
#include "imaging/raw_pairs.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "utils/file_operations.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// The path without its ending: the folder and the stem, which two files of a pair share.
std::string_view stem_key(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/c" stays whole, while "/a.b/c.jpg"
    // gives "/a.b/c".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// 0 for a JPEG, 1 for a HEIC; a lower rank leads.
int lead_rank(std::string_view name) { return has_jpeg_extension(name) ? 0 : 1; }

}  // namespace

bool can_lead_pair(std::string_view name) {
    const std::string ending = lowercase_ending(name);
    return has_jpeg_extension(name) || ending == ".heic" || ending == ".heif";
}

PairedPhotos pair_raw_with_jpeg(std::vector<std::string> photos) {
    struct Stem {
        std::size_t leader = SIZE_MAX;
        std::size_t raw = SIZE_MAX;
    };
    // The keys are views into the strings of `photos`, so those strings must stay untouched until
    // the last use of this map; the moves come after it.
    std::unordered_map<std::string_view, Stem> stems;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::string_view path = photos[i];
        Stem& stem = stems[stem_key(path)];
        if (has_raw_extension(path)) {
            if (stem.raw == SIZE_MAX) stem.raw = i;
        } else if (can_lead_pair(path)) {
            if (stem.leader == SIZE_MAX || lead_rank(path) < lead_rank(photos[stem.leader])) stem.leader = i;
        }
    }
    PairedPhotos paired;
    std::vector<bool> folded(photos.size(), false);
    for (const auto& [key, stem] : stems) {
        if (stem.leader == SIZE_MAX || stem.raw == SIZE_MAX) continue;
        paired.raw_partners.emplace(photos[stem.leader], photos[stem.raw]);
        folded[stem.raw] = true;
    }
    // Each stem folds at most one RAW and has its own leader, so the partner count equals the
    // number of paths left out.
    paired.photos.reserve(photos.size() - paired.raw_partners.size());
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (!folded[i]) paired.photos.push_back(std::move(photos[i]));
    }
    return paired;
}

std::optional<std::string> raw_partner_on_disk(const std::string& photo_path) {
    return RawPartnerFinder().find(photo_path);
}

std::optional<std::string> RawPartnerFinder::find(const std::string& photo_path) {
    if (!can_lead_pair(photo_path)) return std::nullopt;
    const fs::path photo(photo_path);
    const fs::path folder = photo.parent_path().empty() ? fs::path(".") : photo.parent_path();
    // A folder that cannot be listed keeps its empty entry, so later questions about it find
    // nothing without another try.
    auto [raws, fresh] = _folders.try_emplace(folder.string());
    if (fresh) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            std::error_code kind_error;
            if (!has_raw_extension(name) || !it->is_regular_file(kind_error)) continue;
            auto [first, added] = raws->second.try_emplace(it->path().stem().string(), name);
            // Directory order is unspecified; keeping the smaller name makes "a.CR2" win over
            // "a.NEF" every time.
            if (!added && name < first->second) first->second = name;
        }
    }
    const auto found = raws->second.find(photo.stem().string());
    if (found == raws->second.end()) return std::nullopt;
    // Joined to the parent as given, not to the "." used for listing: "a.jpg" yields "a.NEF", not
    // "./a.NEF".
    return (photo.parent_path() / found->second).string();
}

}  // namespace orvanta
