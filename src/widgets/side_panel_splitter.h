#pragma once
// The main window's splitter: the photo area on the left, the side panel on the
// right. The side panel keeps the width the user gave it (at first
// `side_width`) whenever the window changes size, and the photo area takes the
// difference. A window too narrow for both squeezes the side panel, down to the
// minimum pane width; once the window is wide enough again the side panel gets
// its width back. Only dragging the sash changes the width kept.
// User-interface thread only.

#include <wx/splitter.h>

namespace orvanta {

class SidePanelSplitter : public wxSplitterWindow {
public:
    // Live update: the panes follow the sash while it is dragged. Neither pane
    // can be dragged narrower than `min_pane_width`.
    SidePanelSplitter(wxWindow* parent, int side_width, int min_pane_width);

    // Splits vertically, `left` beside `right`, the right pane `side_width` wide.
    void split(wxWindow* left, wxWindow* right);

    // The width the side panel keeps.
    int side_width() const { return _side_width; }

private:
    void on_size(wxSizeEvent& event);
    void on_sash_moved(wxSplitterEvent& event);

    int _side_width;
    // Set while the user drags the sash, until the move is done.
    bool _dragging = false;
};

}  // namespace orvanta
