#pragma once
// Keeps the main window's keyboard focus where the culling keys reach the key
// hook: on the photo area (the single photo or the grid) or on a text field.
//
// Any other control of the main window that takes the focus (a click on a radio
// box entry, a button, the album list, Tab) hands it straight back to the photo
// area. A native radio box would otherwise keep the arrow keys for itself, and a
// button that becomes disabled while it has the focus leaves the keys with no
// receiver. Dialogs, menus and other top-level windows are left alone.
//
// Owned by the main window; a global event filter while it lives, so that it
// sees the focus arriving at native controls too. User-interface thread only.

#include <wx/eventfilter.h>

class wxWindow;

namespace orvanta {

class PhotoPanel;

class FocusKeeper : public wxEventFilter {
public:
    // `frame` is the main window; `photo_panel` the photo area inside it.
    FocusKeeper(wxWindow& frame, PhotoPanel& photo_panel);
    ~FocusKeeper() override;
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

    int FilterEvent(wxEvent& event) override;

    // Whether the focus may rest on `window`, a window of the main window.
    bool may_hold_focus(wxWindow* window) const;

private:
    wxWindow& _frame;
    PhotoPanel& _photo_panel;
    bool _returning = false;
};

}  // namespace orvanta
