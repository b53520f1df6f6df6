#include "widgets/shortened_label.h"

namespace orvanta {

ShortenedLabel::ShortenedLabel(wxWindow* parent, long ellipsize)
    : wxStaticText(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                   ellipsize | wxST_NO_AUTORESIZE) {
    // Without a small minimum the sizer would ask for the whole text's width and
    // the side panel would scroll sideways instead of shortening the text.
    SetMinSize(wxSize(FromDIP(40), -1));
}

void ShortenedLabel::SetLabel(const wxString& label) {
    wxStaticText::SetLabel(label);
    // wxST_NO_AUTORESIZE keeps the measured size of the first text; the height
    // must follow the text's script, the width stays the sizer's.
    InvalidateBestSize();
}

}  // namespace orvanta
