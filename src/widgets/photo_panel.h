#pragma once
// The left pane: the single photo, or the thumbnail grid that it owns.
// Lives on the user-interface thread; a child of the main window's splitter.

#include <wx/panel.h>

namespace orvanta {

class PhotoPanel : public wxPanel {
public:
    explicit PhotoPanel(wxWindow* parent);
};

}  // namespace orvanta
