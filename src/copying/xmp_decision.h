#pragma once
// A photo's decision written as XMP, so that other photo programs see it: into
// the file itself where exiv2 can write that format (JPEG, PNG, TIFF, WebP), or
// into a sidecar beside it (RAW files, and HEIC/HEIF/AVIF, which exiv2 0.27
// reads but cannot write).
//
// A sidecar is named "<file>.<ending>.xmp" ("IMG_1.dng.xmp"): the name darktable
// and digiKam read, and one no two photos share (IMG_1.jpg and IMG_1.png each
// have theirs). darktable reads "<stem>.xmp" only through its Lightroom import,
// which turns a -1 rating into two stars, so that name is never the one
// created; where one stands beside a RAW already (Lightroom's, an earlier
// edit) it is kept up to date as well (decision_sidecars.h, copy_sidecars.h).
//
// What a decision writes, the photographer's own metadata left as it is:
// - a selected photo: its album as a keyword, plain in dc:subject and as
//   "Orvanta|<album>" in lr:hierarchicalSubject; a Rating of -1 is taken away
//   and the rating the rejection replaced (kept as orvanta:RatingBeforeRejection)
//   given back; any other rating kept;
// - a rejected photo: xmp:Rating -1, the rating it replaces kept as
//   orvanta:RatingBeforeRejection (a -1 has no room for stars);
// - either: its review reasons as "Orvanta|Review|<reason>" in
//   lr:hierarchicalSubject and as the plain reason in dc:subject; a
//   "Orvanta|..." word an earlier version left in dc:subject is taken out.
// No xmp:Label is written or removed: a label is the photographer's colour or
// workflow mark, and the album already travels as a keyword.
// Keywords already there are kept, and none is added twice.
//
// Any thread: every exiv2 session holds the program's exiv2 lock (exiv2_lock.h).
// Writes nothing to the log; every function returns an error text (empty on
// success). Sidecars are read and written without following a link at their
// name (sidecar_file.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "copying/sidecar_file.h"

namespace orvanta {

struct XmpDecision {
    // The album a selected photo is in; empty for a rejected one.
    std::string album;
    // The review reasons' names ("Blurry", "Focus missed on the faces", "Eyes closed").
    std::vector<std::string> reasons;
    bool rejected = false;
    bool operator==(const XmpDecision&) const = default;
};

inline constexpr const char* REJECTED_RATING = "-1";
// The largest photo whose decision is written into it: what exiv2 writes into
// is held in memory (of a JPEG, only its header: file_copy.h), so a larger one
// is copied without its decision.
inline constexpr std::size_t MAX_EMBEDDING_BYTES = std::size_t{1} << 30;

// The names of a photo's review reasons, by its path.
using ReasonsOf = std::function<std::vector<std::string>(const std::string& photo)>;

// The reasons' names for a photo's review reasons.
std::vector<std::string> reason_names(const ReviewReasons& reasons);
// The keywords a decision adds to dc:subject and to lr:hierarchicalSubject.
std::vector<std::string> subject_keywords(const XmpDecision& decision);
std::vector<std::string> hierarchical_keywords(const XmpDecision& decision);

// "<file>.xmp" for a file "<folder>/<stem>.<ending>": the one place that names
// a sidecar, beside the originals and in the destination alike.
std::string sidecar_path_for(const std::string& file);
// "<folder>/<stem>.xmp", the Lightroom-style name, updated where it stands.
std::string stem_sidecar_path_for(const std::string& file);
// Whether the decision goes into the file itself (by its ending, any case).
bool embeds_xmp(const std::string& file);

// The image file whose whole content is `image` (`name` tells its kind in the
// errors) with the decision added to its XMP and its other metadata kept, into
// `with_decision`. On failure `with_decision` is empty and the error says why:
// exiv2 refused the file, or the XMP could not be encoded (exiv2 itself would
// then write the file without its XMP and only log it, so the packet is encoded
// here, checked, handed over as it is, and looked for in the result).
std::string embed_decision(const std::string& image, const std::string& name, const XmpDecision& decision,
                           std::string& with_decision);

// Writes the decision into the sidecar: merged into the one there, or, where
// there is none, into `fresh` (the XMP the sidecar starts from: the photo's own,
// or the original's sidecar a copy carries; empty for none). A sidecar that
// cannot be read back (damaged, over MAX_SIDECAR_BYTES, or a symbolic link) is
// left as it is and reported. The file is replaced in one step. Its folder is
// opened following links (the photo's own folder); the sidecar's name never is.
std::string write_decision_sidecar(const std::string& sidecar, const XmpDecision& decision,
                                   const std::string& fresh = {});
// The same, for the sidecar `name` in the open folder `folder_fd`; `shown` is its path for the errors.
std::string write_decision_sidecar_at(int folder_fd, const std::string& name, const std::string& shown,
                                      const XmpDecision& decision, const std::string& fresh = {});

// The XMP packet held in the photo itself (empty when it has none, or when
// exiv2 cannot read it: `error` then says why).
std::string embedded_xmp_packet(const std::string& photo, std::string& error);

}  // namespace orvanta
