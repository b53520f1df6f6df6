#pragma once
// A photo's decision written as XMP, so that other photo programs see it: into
// the file itself where exiv2 can write that format (JPEG, PNG, TIFF, WebP), or
// into a sidecar "<stem>.xmp" beside it (RAW files, and HEIC/HEIF/AVIF, which
// exiv2 0.27 reads but cannot write), the name raw editors look for.
//
// What a decision writes:
// - a selected photo: its album as a keyword, plain in dc:subject and as
//   "Orvanta|<album>" in lr:hierarchicalSubject, and xmp:Label "Select"; a
//   Rating of -1 (a rejection written earlier) is taken away, any other kept;
// - a rejected photo: xmp:Rating -1, and a "Select" label taken away;
// - either: its review reasons as "Orvanta|Review|<reason>" in both bags.
// Keywords already there are kept, and none is added twice.
//
// Any thread: the XMP toolkit is set up once, with a lock, on first use. Writes
// nothing to the log; every function returns an error text (empty on success).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"

namespace orvanta {

struct XmpDecision {
    // The album a selected photo is in; empty for a rejected one.
    std::string album;
    // The review reasons' names ("Blurry", "Eyes closed").
    std::vector<std::string> reasons;
    bool rejected = false;
    bool operator==(const XmpDecision&) const = default;
};

inline constexpr const char* SELECT_LABEL = "Select";
inline constexpr const char* REJECTED_RATING = "-1";
// The largest sidecar that is read; a bigger one counts as damaged.
inline constexpr std::uintmax_t MAX_SIDECAR_BYTES = 4u << 20;

// The names of a photo's review reasons, by its path.
using ReasonsOf = std::function<std::vector<std::string>(const std::string& photo)>;

// The reasons' names for a photo's review reasons.
std::vector<std::string> reason_names(const ReviewReasons& reasons);
// The keywords a decision adds to dc:subject and to lr:hierarchicalSubject.
std::vector<std::string> subject_keywords(const XmpDecision& decision);
std::vector<std::string> hierarchical_keywords(const XmpDecision& decision);

// "<folder>/<stem>.xmp" for a file "<folder>/<stem>.<ending>".
std::string sidecar_path_for(const std::string& file);
// Whether the decision goes into the file itself (by its ending, any case).
bool embeds_xmp(const std::string& file);

// Adds the decision to the XMP of the image file, keeping its other metadata.
// The file's permission bits and times are as they were afterwards.
std::string write_decision_into(const std::string& image, const XmpDecision& decision);

// Writes the decision into the sidecar: merged into the one there, or a fresh
// packet (nothing of the photo's own metadata). A sidecar that cannot be read
// back (damaged, or over MAX_SIDECAR_BYTES) is left as it is and reported.
// The file is replaced in one step.
std::string write_decision_sidecar(const std::string& sidecar, const XmpDecision& decision);

// The xmp:Rating a sidecar gives; nothing when it has none. `error` tells of a
// sidecar that is missing, damaged or too big (nothing is returned then).
std::optional<long> sidecar_rating(const std::string& sidecar, std::string& error);

}  // namespace orvanta
