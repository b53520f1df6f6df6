#include "widgets/path_label.h"

namespace orvanta {

PathLabel::PathLabel(wxWindow* parent)
    : wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                   wxST_ELLIPSIZE_START | wxST_NO_AUTORESIZE) {
    // Without a small minimum the sizer would ask for the whole path's width and
    // the side panel would scroll sideways instead of shortening the path.
    SetMinSize(wxSize(FromDIP(40), -1));
}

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
