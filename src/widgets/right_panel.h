#pragma once
// The right pane: a vertically scrolling side panel holding the control blocks.
// Lives on the user-interface thread; a child of the main window's splitter.

#include <wx/scrolwin.h>

namespace orvanta {

class RightPanel : public wxScrolledWindow {
public:
    explicit RightPanel(wxWindow* parent);
};

}  // namespace orvanta
