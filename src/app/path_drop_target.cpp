#include "app/path_drop_target.h"

#include "utils/logger.h"

namespace orvanta {

PathDropTarget::PathDropTarget(wxEvtHandler& owner, Opener open) : _owner(owner), _open(std::move(open)) {}

bool PathDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
    if (filenames.size() != 1) {
        log().info("A drop of {} items was refused: one folder or project file opens", filenames.size());
        return false;
    }
    // The name's bytes as the file system has them: a name that is not valid
    // UTF-8 still names its file.
    const std::string path(filenames[0].fn_str());
    log().info("Dropped on the window: " + path);
    _owner.CallAfter([open = _open, path] { open(path); });
    return true;
}

}  // namespace orvanta
