#include "copying/decision_sidecars.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_set>

#include "copying/xmp_summary.h"
#include "utils/file_operations.h"
#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

bool asked_to_stop(const StopTest& stop) { return stop && stop(); }

// A Lightroom-style "<stem>.xmp" that stands beside a RAW: kept up to date too,
// merged, so that a program reading that name does not see an old decision.
std::string write_stem_sidecar(const std::string& photo, const XmpDecision& decision) {
    if (!has_raw_extension(photo)) return {};
    const std::string stem_sidecar = stem_sidecar_path_for(photo);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(stem_sidecar, ec))) return {};
    return write_decision_sidecar(stem_sidecar, decision);
}

// The photo's own sidecar, started from its embedded XMP when new, so that a
// program that reads the sidecar instead of the file still sees the file's
// rating, label and keywords.
std::string write_photo_sidecars(const std::string& photo, const XmpDecision& decision) {
    if (!is_regular_file(photo)) return "the photo " + photo + " is not there";
    const std::string sidecar = sidecar_path_for(photo);
    std::string fresh;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(sidecar, ec))) {
        std::string unreadable;
        fresh = embedded_xmp_packet(photo, unreadable);
        if (!unreadable.empty()) log().info("Sidecar started without the photo's XMP: " + unreadable);
    }
    if (std::string error = write_decision_sidecar(sidecar, decision, fresh); !error.empty()) return error;
    return write_stem_sidecar(photo, decision);
}

// Folder and stem of each photo, with how many of the photos share them: a
// "<stem>.xmp" speaks for a photo only when no other photo has that stem.
std::map<std::string, int> stem_counts(const PhotoList& photos) {
    std::map<std::string, int> counts;
    for (const std::string& photo : photos) ++counts[stem_sidecar_path_for(photo)];
    return counts;
}

// The rating another program gave the photo (xmp_summary.h).
std::optional<long> rating_elsewhere(const std::string& photo, const std::map<std::string, int>& stems) {
    std::string error;
    const XmpSummary summary = photo_xmp_summary(photo, stems.at(stem_sidecar_path_for(photo)) == 1, error);
    if (!error.empty()) log().warn("Sidecar ignored: " + error);
    return summary.rating;
}

}  // namespace

std::vector<DecidedPhoto> decided_photos(const AlbumList& albums, const PhotoList& rejected,
                                         const ReasonsOf& reasons_of, const RawPartnerOf& raw_partner) {
    std::vector<DecidedPhoto> decided;
    auto add = [&](const std::string& photo, const std::string& album, bool is_rejected) {
        XmpDecision decision{album, reasons_of ? reasons_of(photo) : std::vector<std::string>{}, is_rejected};
        const std::optional<std::string> raw = raw_partner ? raw_partner(photo) : std::nullopt;
        decided.push_back({photo, decision});
        if (raw) decided.push_back({*raw, std::move(decision)});
    };
    for (const Album& album : albums) {
        for (const std::string& photo : album.photos) add(photo, album.name, false);
    }
    for (const std::string& photo : rejected) add(photo, {}, true);
    return decided;
}

std::size_t sidecar_count(const std::vector<DecidedPhoto>& photos) {
    std::unordered_set<std::string> sidecars;
    for (const DecidedPhoto& decided : photos) sidecars.insert(sidecar_path_for(decided.photo));
    return sidecars.size();
}

SidecarReport write_decision_sidecars(const std::vector<DecidedPhoto>& photos, const StopTest& stop) {
    SidecarReport report;
    std::unordered_set<std::string> written;
    for (const DecidedPhoto& decided : photos) {
        if (asked_to_stop(stop)) break;
        std::string error = write_photo_sidecars(decided.photo, decided.decision);
        if (error.empty()) {
            written.insert(sidecar_path_for(decided.photo));
            continue;
        }
        log().warn("Decision sidecar not written: " + error);
        report.failures.push_back(std::move(error));
    }
    report.written = written.size();
    return report;
}

PhotoList rejected_elsewhere(const PhotoList& photos, const RawPartners& partners, const StopTest& stop) {
    std::vector<std::string> every = photos;
    for (const auto& [photo, raw] : partners) every.push_back(raw);
    const std::map<std::string, int> stems = stem_counts(every);
    PhotoList rejected;
    for (const std::string& photo : photos) {
        if (asked_to_stop(stop)) break;
        bool is_rejected = rating_elsewhere(photo, stems) == -1;
        if (auto raw = partners.find(photo); !is_rejected && raw != partners.end())
            is_rejected = rating_elsewhere(raw->second, stems) == -1;
        if (is_rejected) rejected.push_back(photo);
    }
    return rejected;
}

}  // namespace orvanta
