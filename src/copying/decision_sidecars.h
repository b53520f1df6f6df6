#pragma once
// The decisions written as sidecars beside the original photos ("<stem>.xmp",
// xmp_decision.h), and read back from there when a folder is scanned.
//
// decided_photos runs on the user-interface thread on the project's lists; the
// writing and the reading run on a background thread on copied data. Every
// sidecar that cannot be written or read gets a log line of its own.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "copying/xmp_decision.h"
#include "model/project_data.h"

namespace orvanta {

// Whether the work should stop early.
using StopTest = std::function<bool()>;

// One original photo and the decision its sidecar gets.
struct DecidedPhoto {
    std::string photo;
    XmpDecision decision;
};

// Every selected photo (album by album) and every rejected one; pending photos
// are left out. A RAW+JPEG pair is one photo: its sidecar is the pair's.
std::vector<DecidedPhoto> decided_photos(const AlbumList& albums, const PhotoList& rejected,
                                         const ReasonsOf& reasons_of = {});

// How many sidecar files the photos get: a photo in several albums has one.
std::size_t sidecar_count(const std::vector<DecidedPhoto>& photos);

struct SidecarReport {
    // Sidecar files written (each counted once).
    std::size_t written = 0;
    // "<sidecar>: <why>" for each sidecar that was not written.
    std::vector<std::string> failures;
};

// Writes the sidecar of each photo, merging into the one there. A photo whose
// file is gone gets none (a failure). Stops early, reporting what was done,
// once `stop` says so.
SidecarReport write_decision_sidecars(const std::vector<DecidedPhoto>& photos,
                                      const StopTest& stop = {});

// The photos whose sidecar gives xmp:Rating -1, in the given order. A damaged
// or oversized sidecar is logged and passed over.
PhotoList rejected_by_sidecars(const PhotoList& photos, const StopTest& stop = {});

}  // namespace orvanta
