#pragma once
// Undo and redo ("edit.undo", "edit.redo"): each waits until the shown photo list
// is settled, as the keys do, then takes back or makes again one step of the
// document's undo history.
//
// Owned by the main window, built after the photo list controller; it keeps
// references to the project document and the photo list controller, which
// outlive it. Subscribes its handlers in the constructor. User-interface thread
// only.

#include "events.h"
#include "utils/ui_thread.h"

namespace orvanta {

class PhotoManager;
class ProjectManager;

class UndoController {
public:
    UndoController(ProjectManager& project_manager, PhotoManager& photo_manager);
    UndoController(const UndoController&) = delete;
    UndoController& operator=(const UndoController&) = delete;

    void undo();
    void redo();

private:
    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
    EventSubscriptions _subscriptions;
    LifeToken _life;
};

}  // namespace orvanta
