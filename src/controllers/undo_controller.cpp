/*
 * Forwards the undo and redo events to the document's history, once the photo list has settled.
 */
#include "controllers/undo_controller.h"

#include "controllers/photo_manager.h"
#include "model/project_manager.h"

namespace orvanta {

UndoController::UndoController(ProjectManager& project_manager, PhotoManager& photo_manager)
    : _project_manager(project_manager), _photo_manager(photo_manager) {
    _subscriptions += AppEventSubscriptions::edit_undo([this](const NoPayload&) { undo(); });
    _subscriptions += AppEventSubscriptions::edit_redo([this](const NoPayload&) { redo(); });
}

void UndoController::undo() {
    // The photo list controller may hold this action for a while, so the token is tested before
    // this object is touched again; if it has gone, nothing happens.
    _photo_manager.when_settled([this, alive = _life.watch()] {
        if (!alive.expired()) _project_manager.undo_history().undo();
    });
}

void UndoController::redo() {
    _photo_manager.when_settled([this, alive = _life.watch()] {
        if (!alive.expired()) _project_manager.undo_history().redo();
    });
}

}  // namespace orvanta
