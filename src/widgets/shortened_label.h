#pragma once
// A one-line label that shortens a text too long for its space with an ellipsis
// (at the start or at the end, as `ellipsize` says) instead of widening its
// parent. It keeps a small minimum width, and its height follows the text it
// shows: a Kannada text is taller than an English one, and a label that kept
// the taller height after a switch back would sit off the middle of its row.
// User-interface thread only.

#include <wx/stattext.h>

namespace orvanta {

class ShortenedLabel : public wxStaticText {
public:
    // `ellipsize` is wxST_ELLIPSIZE_START, wxST_ELLIPSIZE_MIDDLE or wxST_ELLIPSIZE_END.
    ShortenedLabel(wxWindow* parent, long ellipsize);

    void SetLabel(const wxString& label) override;
};

}  // namespace orvanta
