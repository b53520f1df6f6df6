/*
 * Turns a view filter into its text and back; the way back compares the text with to_string of
 * each option, so both directions share one spelling and the match is exact, case included.
 */
#include "model/state/ui_state.h"

namespace orvanta {

std::string_view to_string(PhotoViewOptions option) {
    switch (option) {
        case PhotoViewOptions::ALL: return "ALL";
        case PhotoViewOptions::SELECTED: return "SELECTED";
        case PhotoViewOptions::REJECTED: return "REJECTED";
        case PhotoViewOptions::PENDING: return "PENDING";
        case PhotoViewOptions::REVIEW_REQUIRED: return "REVIEW_REQUIRED";
    }
    return "ALL";
}

std::optional<PhotoViewOptions> photo_view_option_from_string(std::string_view text) {
    for (PhotoViewOptions option : ALL_PHOTO_VIEW_OPTIONS) {
        if (to_string(option) == text) return option;
    }
    // Unknown text, such as "all" in lower case, gives no value rather than a default filter.
    return std::nullopt;
}

}  // namespace orvanta
