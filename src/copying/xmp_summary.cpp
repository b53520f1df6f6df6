/*
 * Reads rating, label and keywords from one XMP source per photo. photo_xmp_summary picks the
 * source, and summarize_xmp parses its text under the exiv2 lock.
 */
#include "copying/xmp_summary.h"

#include <exiv2/exiv2.hpp>

#include "copying/exiv2_lock.h"
#include "copying/sidecar_file.h"
#include "copying/xmp_decision.h"
#include "utils/file_operations.h"

namespace orvanta {
namespace {

// Accepts a value only when stol consumes all of it: "-1" gives -1, but "3.5" stops after one of
// three characters and gives nothing. Empty or out-of-range text makes stol throw and also gives
// nothing.
std::optional<long> whole_number(const std::string& value) {
    try {
        std::size_t used = 0;
        const long number = std::stol(value, &used);
        if (used == value.size()) return number;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

XmpSummary summarize_xmp(const std::string& packet, const std::string& shown, std::string& error) {
    error.clear();
    XmpSummary summary;
    if (packet.empty()) return summary;
    try {
        const auto hold = lock_exiv2();
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, packet) != 0) {
            error = "the XMP of " + shown + " is damaged";
            return summary;
        }
        if (auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Rating")); found != xmp.end())
            summary.rating = whole_number(found->toString());
        if (auto found = xmp.findKey(Exiv2::XmpKey("Xmp.xmp.Label")); found != xmp.end())
            summary.label = found->toString();
        if (auto found = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject")); found != xmp.end()) {
            for (long i = 0; i < found->count(); ++i) summary.keywords.push_back(found->toString(i));
        }
    } catch (const std::exception& e) {
        error = "cannot read the XMP of " + shown + ": " + e.what();
        // Drops fields already filled in, so a failure halfway does not pass for a partial
        // summary.
        return {};
    }
    return summary;
}

XmpSummary photo_xmp_summary(const std::string& photo, bool stem_is_its_own, std::string& error) {
    std::string text;
    for (const std::string& sidecar :
         {sidecar_path_for(photo), stem_is_its_own ? stem_sidecar_path_for(photo) : std::string()}) {
        // The empty entry stands for a stem that other photos share. A sidecar that is merely
        // absent leads on to the next source, while a read error ends the search.
        if (sidecar.empty() || !read_sidecar_file(sidecar, text, error)) {
            if (!error.empty()) return {};
            continue;
        }
        // The first sidecar read decides alone: nothing is merged from later sources, even if it
        // is damaged or has no rating.
        return summarize_xmp(text, sidecar, error);
    }
    text = embedded_xmp_packet(photo, error);
    if (!error.empty()) return {};
    return summarize_xmp(text, photo, error);
}

}  // namespace orvanta
