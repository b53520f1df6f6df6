#pragma once
// The size and place of a window that starts maximised, for when the user
// un-maximises it. User-interface thread only.

#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace orvanta {

// `percent` of `work_area` (a display's area less its panels), centred in it.
wxRect restored_geometry(const wxRect& work_area, int percent);

// Makes `geometry` the normal (un-maximised) geometry of `window`, which is not
// shown yet and is about to be maximised. GTK maps a window that starts
// maximised at its contents' natural size (for the main window, its menu bar),
// and the window manager restores it to that; so the first time the window
// leaves the maximised state smaller than `geometry`, it is given `geometry`.
// Later restores are the window manager's, to what the user last had.
void set_restored_geometry(wxTopLevelWindow& window, const wxRect& geometry);

}  // namespace orvanta
