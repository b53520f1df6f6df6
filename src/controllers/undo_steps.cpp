/*
 * Turns a snapshot of photo places into an undo history entry that owns its copy of the snapshot.
 */
#include "controllers/undo_steps.h"

#include "events.h"
#include "model/project_manager.h"

namespace orvanta {

void record_places_step(ProjectManager& project, std::string name, const PhotoPlaces& before,
                        std::function<void()> redo, std::function<void()> after_undo) {
    project.undo_history().record({
        .name = std::move(name),
        .undo =
            [&project, before, after_undo = std::move(after_undo)] {
                // The places go back before the event, so its handlers see the restored state;
                // after_undo comes last and may be empty.
                project.restore_places(before);
                AppEvents::photo_status_changed();
                if (after_undo) after_undo();
            },
        .redo = std::move(redo),
    });
}

}  // namespace orvanta
