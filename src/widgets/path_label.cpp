/*
 * Turns UTF-8 paths into label text and keeps the tooltip in step with it, removing an old tooltip
 * when the placeholder shows.
 */
#include "widgets/path_label.h"

namespace orvanta {

PathLabel::PathLabel(wxWindow* parent) : ShortenedLabel(parent, wxST_ELLIPSIZE_START) {}

void PathLabel::show_path(const std::string& path, const wxString& placeholder) {
    if (path.empty()) {
        SetLabelText(placeholder);
        UnsetToolTip();
        return;
    }
    const wxString full = wxString::FromUTF8(path);
    SetLabelText(full);
    SetToolTip(full);
}

}  // namespace orvanta
