#include "widgets/side_panel_splitter.h"

namespace orvanta {

SidePanelSplitter::SidePanelSplitter(wxWindow* parent, int side_width, int min_pane_width)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3D),
      _side_width(side_width) {
    SetMinimumPaneSize(min_pane_width);
    // Bound handlers run before the splitter's own, which on_size calls itself.
    Bind(wxEVT_SIZE, &SidePanelSplitter::on_size, this);
    // Only a drag sends "changing" before "changed"; the splitter's own
    // adjustments (resizing, re-applying a requested position) send "changed" alone.
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& event) {
        _dragging = true;
        event.Skip();
    });
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &SidePanelSplitter::on_sash_moved, this);
}

void SidePanelSplitter::split(wxWindow* left, wxWindow* right) {
    // A negative sash position counts from the right edge and includes the sash.
    SplitVertically(left, right, -(_side_width + GetSashSize()));
    // The photo area takes every change of width in the splitter's own sizing,
    // which on_size then corrects where the side panel was squeezed before.
    SetSashGravity(1.0);
}

void SidePanelSplitter::on_size(wxSizeEvent& event) {
    OnSize(event);
    const int width = GetClientSize().x;
    if (IsSplit() && width > 0) {
        // Clamped by the splitter to leave both panes their minimum width. Set
        // even when unchanged: it is also the position the splitter would
        // otherwise re-apply from an earlier request.
        SetSashPosition(width - GetSashSize() - _side_width, true);
    }
}

void SidePanelSplitter::on_sash_moved(wxSplitterEvent& event) {
    if (_dragging && IsSplit()) _side_width = GetClientSize().x - event.GetSashPosition() - GetSashSize();
    _dragging = false;
    event.Skip();
}

}  // namespace orvanta
