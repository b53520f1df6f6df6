#pragma once
// What other programs and the photographer marked a photo with, as its XMP
// tells: the rating (-1 is a rejection), the label and the flat keywords.
//
// The XMP that speaks for a photo is its "<file>.<ending>.xmp" where there is
// one (darktable's, digiKam's and ours), else its Lightroom-style "<stem>.xmp"
// where that is the photo's own, else the XMP inside the file.
//
// Any thread: every exiv2 session holds the exiv2 lock. Sidecars are read
// without following a link at their name (sidecar_file.h). Nothing is logged.

#include <optional>
#include <string>
#include <vector>

namespace orvanta {

struct XmpSummary {
    std::optional<long> rating;
    std::string label;
    std::vector<std::string> keywords;  // dc:subject, in its order
    bool operator==(const XmpSummary&) const = default;
};

// The summary of an XMP packet (an empty packet: an empty summary). `error`
// tells of a damaged packet; `shown` names it there.
XmpSummary summarize_xmp(const std::string& packet, const std::string& shown, std::string& error);

// The summary of the XMP that speaks for `photo`; `stem_is_its_own` says
// whether a "<stem>.xmp" beside it is the photo's (no other photo shares the
// stem). `error` tells of a sidecar or photo that could not be read; the
// summary is then empty.
XmpSummary photo_xmp_summary(const std::string& photo, bool stem_is_its_own, std::string& error);

}  // namespace orvanta
