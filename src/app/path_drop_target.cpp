/*
 * Turns a drop of exactly one item into a deferred call of the opener, run by the owner's event
 * loop.
 */
#include "app/path_drop_target.h"

#include "utils/logger.h"

namespace orvanta {

PathDropTarget::PathDropTarget(wxEvtHandler& owner, Opener open) : _owner(owner), _open(std::move(open)) {}

bool PathDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
    // Refuses an empty list too, so `filenames[0]` below exists.
    if (filenames.size() != 1) {
        log().info("A drop of {} items was refused: one folder or project file opens", filenames.size());
        return false;
    }
    const std::string path = filenames[0].utf8_string();
    log().info("Dropped on the window: " + path);
    // Captures copies, since the call runs after `filenames` is gone and must not depend on this
    // target.
    _owner.CallAfter([open = _open, path] { open(path); });
    return true;
}

}  // namespace orvanta
