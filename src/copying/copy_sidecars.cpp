/*
 * Carries a photo's sidecars over to its copy one candidate at a time. Each is read beside the
 * original, then, under the lock of its new path, either written unchanged or passed on with the
 * decision. Errors travel back as text, empty meaning success.
 */
#include "copying/copy_sidecars.h"

#include <filesystem>

#include "copying/sidecar_file.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

struct CarriedSidecar {
    std::string original;  // the original's sidecar
    std::string copy;      // the copy's, by path
    bool needed;           // written even where the original has none
};

std::string carry_one(int folder_fd, const std::string& src, const CarriedSidecar& carried,
                      const XmpDecision* decision, DestinationLocks& locks) {
    std::string text;
    std::string error;
    const bool there = read_sidecar_file(carried.original, text, error);
    if (!error.empty()) return error;
    // Without a decision `needed` is false, so the branch below runs only when `text` came from a
    // sidecar.
    if (!there && !carried.needed) return {};
    const std::string name = fs::path(carried.copy).filename().string();
    // Taken before looking for an existing sidecar, so that no other job using these locks can
    // write one between the look and the write.
    const DestinationLocks::Guard hold = locks.lock(carried.copy);
    if (!decision) {
        std::string existing;
        // For a sidecar already there `error` is still empty, so keeping it counts as success.
        if (read_sidecar_at(folder_fd, name, carried.copy, existing, error) || !error.empty()) return error;
        return replace_sidecar_at(folder_fd, name, carried.copy, text);
    }
    if (!there) {
        text = embedded_xmp_packet(src, error);
        // A photo whose XMP cannot be read still gets its decision.
        error.clear();
    }
    return write_decision_sidecar_at(folder_fd, name, carried.copy, *decision, text);
}

}  // namespace

std::string carry_sidecars(int folder_fd, const std::string& src, const std::string& dest,
                           const XmpDecision* decision, DestinationLocks& locks) {
    std::vector<CarriedSidecar> sidecars = {
        {sidecar_path_for(src), sidecar_path_for(dest), decision && !embeds_xmp(dest)}};
    if (has_raw_extension(src))
        sidecars.push_back({stem_sidecar_path_for(src), stem_sidecar_path_for(dest), false});
    std::string first_error;
    for (const CarriedSidecar& carried : sidecars) {
        std::string error = carry_one(folder_fd, src, carried, decision, locks);
        // Only the first error is kept; the loop goes on to the next sidecar either way.
        if (first_error.empty()) first_error = std::move(error);
    }
    return first_error;
}

}  // namespace orvanta
