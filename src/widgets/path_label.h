#pragma once
// A one-line label for a folder path. A path too long for the space is shortened
// at its start with an ellipsis, so that the end of the path stays readable; the
// tooltip always holds the whole path. User-interface thread only.

#include <string>

#include "widgets/shortened_label.h"

namespace orvanta {

class PathLabel : public ShortenedLabel {
public:
    explicit PathLabel(wxWindow* parent);

    // Shows `path` with a tooltip holding it, or `placeholder` without a tooltip
    // when `path` is empty.
    void show_path(const std::string& path, const wxString& placeholder);
};

}  // namespace orvanta
