#pragma once
// Recording the commands that move photos between the document's lists, so that
// the undo history can take them back. User-interface thread only.

#include <functional>
#include <string>

namespace orvanta {

class ProjectManager;
struct PhotoPlaces;

// Records a step that changed where photos stand. Taking it back puts them where
// they stood (`before`), publishes "photo.status_changed" and then runs
// `after_undo`; making it again runs `redo`. The project must outlive the history
// (it owns it).
void record_places_step(ProjectManager& project, std::string name, const PhotoPlaces& before,
                        std::function<void()> redo, std::function<void()> after_undo = {});

}  // namespace orvanta
