/*
 * Each handler works out which photos a decision covers, wraps the change in a function that owns
 * copies of the photo paths and the album, and hands that to the shared recording step. That step
 * notes where the photos stand, runs the function once and stores it for redo. First run and redo
 * therefore go through the same code, whatever photo or album is active later. Both selecting
 * handlers stop before recording anything when the active album does not exist.
 */
#include "controllers/selection_controller.h"

#include "controllers/photo_manager.h"
#include "controllers/undo_steps.h"
#include "model/project_manager.h"

namespace orvanta {

SelectionController::SelectionController(ProjectManager& project_manager, PhotoManager& photo_manager,
                                         AlbumController& album_controller)
    : _project_manager(project_manager), _photo_manager(photo_manager), _album_controller(album_controller) {
    _subscriptions += AppEventSubscriptions::select_photo(
        [this](const PhotoPathPayload& p) { select_photo(p.photo_path); });
    _subscriptions += AppEventSubscriptions::reject_photo(
        [this](const PhotoPathPayload& p) { reject_photo(p.photo_path); });
    _subscriptions += AppEventSubscriptions::edit_select_checked(
        [this](const PhotosPayload& p) { select_photos(p.photos); });
    _subscriptions += AppEventSubscriptions::edit_reject_checked(
        [this](const PhotosPayload& p) { reject_photos(p.photos); });
}

void SelectionController::_decide(const std::string& name, const PhotoList& photos, std::function<void()> make,
                                  const std::string& shown) {
    // Must be read before make() runs, because make() moves the photos and undo needs the places
    // they left.
    const PhotoPlaces before = _project_manager.places_of(photos);
    make();
    PhotoManager& list = _photo_manager;
    record_places_step(
        _project_manager, name, before,
        [&list, make = std::move(make), shown] {
            // Order matters on redo: a single decision ends with a step to the next photo, which
            // counts from the current one. With photo 7 on screen and photo 3 decided again, 3 is
            // shown first and the step lands on 4. make waits for a settled list, queued behind
            // the show.
            list.show_photo(shown);
            list.when_settled(make);
        },
        [&list, shown] { list.show_photo(shown); });
}

bool SelectionController::_can_select() const {
    if (_project_manager.album_index(_project_manager.active_album()).has_value()) return true;
    AppEvents::photo_select_refused();
    return false;
}

std::string SelectionController::_target(const std::optional<std::string>& photo_path) const {
    // An empty path counts as no path, so both fall back to the current photo; that may be empty
    // too, which callers check.
    if (photo_path && !photo_path->empty()) return *photo_path;
    return _photo_manager.get_current_photo();
}

// The album is taken when the decision is made: making it again puts the photo
// into the same album, whichever is active by then.
void SelectionController::select_photo(const std::optional<std::string>& photo_path) {
    const std::string target = _target(photo_path);
    // The target is tested first, so with no photo at all no refusal is published.
    if (target.empty() || !_can_select()) return;
    ProjectManager& project = _project_manager;
    _decide("select " + target, {target}, [&project, album = project.active_album(), target] {
        project.add_selected_photo_2_album(album, target);
        // Published before the step, so that a filtered list is already being recomputed when the
        // step is made and the step is kept by photo. With A, B, C shown and A leaving, the step
        // goes to B, and B stays current in the new list B, C; by number, index 1 would be C.
        AppEvents::photo_status_changed();
        AppEvents::photo_next();
    }, target);
}

void SelectionController::reject_photo(const std::optional<std::string>& photo_path) {
    const std::string target = _target(photo_path);
    if (target.empty()) return;
    ProjectManager& project = _project_manager;
    // Rejecting needs no album, so nothing here depends on the active one.
    _decide("reject " + target, {target}, [&project, target] {
        project.add_rejected_photo(target);
        AppEvents::photo_status_changed();
        AppEvents::photo_next();
    }, target);
}

void SelectionController::select_photos(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty() || !_can_select()) return;
    ProjectManager& project = _project_manager;
    const std::string name = "select " + std::to_string(photos->size()) + " photos";
    // The batch is copied because the history keeps this function after the caller's list is gone.
    // front() below relies on the empty check above.
    _decide(name, *photos, [&project, album = project.active_album(), batch = *photos] {
        project.add_selected_photos_2_album(album, batch);
        AppEvents::photo_status_changed();
    }, photos->front());
}

// One pass for the batch: each photo leaves every album and "review_required"
// and joins "rejected" in the batch's order.
void SelectionController::reject_photos(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty()) return;
    ProjectManager& project = _project_manager;
    const std::string name = "reject " + std::to_string(photos->size()) + " photos";
    _decide(name, *photos, [&project, batch = *photos] {
        project.add_rejected_photos(batch);
        AppEvents::photo_status_changed();
    }, photos->front());
}

}  // namespace orvanta
