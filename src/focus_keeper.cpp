/*
 * Watches wxWidgets events ahead of their handlers and, when a window of the frame that may not
 * hold the focus gets it, moves the focus to the photo panel. Every event goes on to its usual
 * handling afterwards.
 */
#include "focus_keeper.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/key_actions.h"
#include "widgets/photo_panel.h"

namespace orvanta {

FocusKeeper::FocusKeeper(wxWindow& frame, PhotoPanel& photo_panel)
    : _frame(frame), _photo_panel(photo_panel) {
    wxEvtHandler::AddFilter(this);
}

FocusKeeper::~FocusKeeper() { wxEvtHandler::RemoveFilter(this); }

bool FocusKeeper::may_hold_focus(wxWindow* window) const {
    return is_text_entry(window) || window == &_photo_panel || _photo_panel.IsDescendant(window);
}

int FocusKeeper::FilterEvent(wxEvent& event) {
    // Focus events raised while take_focus runs pass through, so the filter cannot start a second
    // return inside the first.
    if (event.GetEventType() != wxEVT_SET_FOCUS || _returning) return Event_Skip;
    auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (window == nullptr || _frame.IsBeingDeleted() || wxGetTopLevelParent(window) != &_frame)
        return Event_Skip;
    if (may_hold_focus(window)) return Event_Skip;
    // At once, not later: a key pressed right after the click must already find
    // the photo area.
    _returning = true;
    _photo_panel.take_focus();
    _returning = false;
    return Event_Skip;
}

}  // namespace orvanta
