#pragma once
// The decisions written as sidecars beside the original photos
// ("<file>.<ending>.xmp", and a Lightroom-style "<stem>.xmp" beside a RAW where
// one stands: xmp_decision.h), and the rejections other programs made read
// back when a folder is scanned.
//
// decided_photos runs on the user-interface thread on the project's lists; the
// writing and the reading run on a background thread on copied data. Every
// sidecar that cannot be written or read gets a log line of its own.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "copying/copy_destination.h"
#include "copying/xmp_decision.h"
#include "imaging/raw_pairs.h"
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
// are left out. A photo that `raw_partner` gives a RAW for (a RAW+JPEG pair)
// is followed by its RAW with the same decision: each file has its sidecar.
std::vector<DecidedPhoto> decided_photos(const AlbumList& albums, const PhotoList& rejected,
                                         const ReasonsOf& reasons_of = {},
                                         const RawPartnerOf& raw_partner = {});

// How many sidecar files the photos get: a photo in several albums has one
// (a "<stem>.xmp" kept up to date beside it is not counted).
std::size_t sidecar_count(const std::vector<DecidedPhoto>& photos);

struct SidecarReport {
    // Sidecar files written (each counted once).
    std::size_t written = 0;
    // "<sidecar>: <why>" for each sidecar that was not written.
    std::vector<std::string> failures;
};

// Writes the sidecar of each photo, merging into the one there; a new one starts
// from the photo's embedded XMP. A photo whose file is gone gets none (a failure). Stops early, reporting
// what was done, once `stop` says so.
SidecarReport write_decision_sidecars(const std::vector<DecidedPhoto>& photos, const StopTest& stop = {});

// The photos another program rejected (xmp:Rating -1), in the given order. A
// photo's rating is read from its "<file>.<ending>.xmp" where there is one,
// else from a "<stem>.xmp" no other photo (nor RAW partner) shares, else from
// the XMP in the file; a pair counts as rejected when either file is. A
// damaged or oversized sidecar is logged and passed over.
PhotoList rejected_elsewhere(const PhotoList& photos, const RawPartners& partners = {},
                             const StopTest& stop = {});

}  // namespace orvanta
