/*
 * Reads a photo's XMP on a background thread and shows it as one line of text. show_for() numbers
 * each request; the worker gets the photo and the number by value, and its result goes back to the
 * user-interface thread, where it is kept in _summary only if that number is still the latest.
 * retranslate() then builds the text from _summary.
 */
#include "widgets/right_panel_components/photo_xmp_line.h"

#include <memory>

#include "config/languages.h"
#include "utils/file_operations.h"
#include "utils/logger.h"

namespace orvanta {

std::string xmp_summary_text(const Languages& languages, const XmpSummary& summary) {
    std::vector<std::string> parts;
    // Tests for presence, not for the value: a stored rating of 0 is shown.
    if (summary.rating) parts.push_back(languages.get_text("xmp_rating", *summary.rating));
    if (!summary.label.empty()) parts.push_back(languages.get_text("xmp_label", summary.label));
    if (!summary.keywords.empty()) {
        std::string keywords;
        for (const std::string& keyword : summary.keywords)
            keywords += (keywords.empty() ? "" : ", ") + keyword;
        parts.push_back(languages.get_text("xmp_keywords", keywords));
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "  \u00b7  ") + part;
    return text;
}

PhotoXmpLine::PhotoXmpLine(wxWindow* parent, const Languages& languages)
    : ShortenedLabel(parent, wxST_ELLIPSIZE_END), _languages(languages) {}

void PhotoXmpLine::show_for(const std::string& photo) {
    // Counted up before the check for an empty path, so that asking for no photo also makes a read
    // under way out of date.
    const int request = ++_request;
    // Asked again for the same photo, the line keeps its old text until the new read is back.
    if (photo != _photo) {
        _photo = photo;
        _summary = {};
        SetLabelText(wxEmptyString);
    }
    if (photo.empty()) return;
    _background.start([owner = _life.watch(), this, request, photo](const std::atomic<bool>&) {
        std::string error;
        // A RAW's "<stem>.xmp" is its own, as raw editors keep it.
        auto summary =
            std::make_shared<XmpSummary>(photo_xmp_summary(photo, has_raw_extension(photo), error));
        if (!error.empty()) log().info("The photo's XMP is not shown: " + error);
        post_to_ui(owner, [this, request, summary] {
            if (request != _request) return;
            _summary = *summary;
            retranslate();
        });
    });
}

void PhotoXmpLine::retranslate() { SetLabelText(wxString::FromUTF8(xmp_summary_text(_languages, _summary))); }

}  // namespace orvanta
