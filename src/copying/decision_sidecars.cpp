#include "copying/decision_sidecars.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "utils/file_operations.h"
#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

bool asked_to_stop(const StopTest& stop) { return stop && stop(); }


}  // namespace

std::vector<DecidedPhoto> decided_photos(const AlbumList& albums, const PhotoList& rejected,
                                         const ReasonsOf& reasons_of) {
    std::vector<DecidedPhoto> decided;
    auto reasons = [&](const std::string& photo) {
        return reasons_of ? reasons_of(photo) : std::vector<std::string>{};
    };
    for (const Album& album : albums) {
        for (const std::string& photo : album.photos) decided.push_back({photo, {album.name, reasons(photo), false}});
    }
    for (const std::string& photo : rejected) decided.push_back({photo, {{}, reasons(photo), true}});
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
        const std::string sidecar = sidecar_path_for(decided.photo);
        std::string error = is_regular_file(decided.photo) ? write_decision_sidecar(sidecar, decided.decision)
                                                   : "the photo " + decided.photo + " is not there";
        if (error.empty()) {
            written.insert(sidecar);
            continue;
        }
        log().warn("Decision sidecar not written: " + error);
        report.failures.push_back(std::move(error));
    }
    report.written = written.size();
    return report;
}

PhotoList rejected_by_sidecars(const PhotoList& photos, const StopTest& stop) {
    PhotoList rejected;
    for (const std::string& photo : photos) {
        if (asked_to_stop(stop)) break;
        const std::string sidecar = sidecar_path_for(photo);
        if (!is_regular_file(sidecar)) continue;
        std::string error;
        const std::optional<long> rating = sidecar_rating(sidecar, error);
        if (!error.empty()) log().warn("Sidecar ignored: " + error);
        if (rating == -1) rejected.push_back(photo);
    }
    return rejected;
}

}  // namespace orvanta
