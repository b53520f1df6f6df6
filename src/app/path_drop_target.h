#pragma once
// Takes a folder, a photo or a project file dropped on the window from a file manager.
//
// The drop is only accepted here; what it names is opened later, from the event
// loop, because opening may show dialogs (save the open project? a file that is
// not a project), and a modal dialog inside the toolkit's drop handling would
// hold the drag source's side of the drop. User-interface thread only.

#include <wx/dnd.h>

#include <functional>
#include <string>

namespace orvanta {

class PathDropTarget : public wxFileDropTarget {
public:
    // `open` is called, posted onto the event loop of `owner`, with the path dropped.
    using Opener = std::function<void(const std::string& path)>;
    PathDropTarget(wxEvtHandler& owner, Opener open);

    // One item is taken: a drop of several (a folder and a stray file) is refused
    // as a whole rather than guessed at.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    wxEvtHandler& _owner;
    Opener _open;
};

}  // namespace orvanta
