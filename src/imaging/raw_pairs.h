#pragma once
// RAW+JPEG pairs: a camera set to write both puts a RAW file and a JPEG (or a
// phone a HEIC) with the same name stem side by side. Culled as one photo, the
// pair goes by the JPEG's path, so that a project names only files that any
// reader of projects can show; the RAW rides along (status, copy, clean-up).
//
// Pure functions on path strings, except the look-ups on disk, which list
// folders. Any thread. Stems are compared exactly (with case), endings whatever
// their case, as the scan does.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvanta {

// Photo path (the JPEG's or HEIC's) to the path of the RAW shot with it.
using RawPartners = std::unordered_map<std::string, std::string>;

struct PairedPhotos {
    std::vector<std::string> photos;  // the given order, without the RAWs folded into a pair
    RawPartners raw_partners;
};

// Whether a file with this name can stand for a pair: ".jpg", ".jpeg", ".heic"
// or ".heif", whatever the case.
bool can_lead_pair(std::string_view name);

// Folds every RAW that has a JPEG or HEIC of the same stem in the same folder
// into that photo. Where a stem has several of either, a JPEG leads before a
// HEIC, and the first of each kind in the given order pairs; the others stay
// photos of their own.
PairedPhotos pair_raw_with_jpeg(std::vector<std::string> photos);

// The RAW file lying beside `photo_path` with its stem, looked up on disk; none
// when `photo_path` cannot lead a pair, its folder cannot be listed, or no
// regular file there fits. Where several fit, the first by name.
std::optional<std::string> raw_partner_on_disk(const std::string& photo_path);

// raw_partner_on_disk for many photos: each folder is listed once, at its
// first question (Clean Missing asks about every missing photo of a shoot).
class RawPartnerFinder {
public:
    std::optional<std::string> find(const std::string& photo_path);

private:
    // Folder to stem to the first RAW by name.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> _folders;
};

}  // namespace orvanta
