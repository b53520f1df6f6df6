#include "controllers/selection_controller.h"

#include <algorithm>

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

void SelectionController::_record(const std::string& name, const PhotoPlaces& before,
                                  std::function<void()> make, const std::string& shown) {
    PhotoManager& photos = _photo_manager;
    record_places_step(
        _project_manager, name, before,
        [&photos, make = std::move(make), shown] {
            photos.show_photo(shown);
            photos.when_settled(make);
        },
        [&photos, shown] { photos.show_photo(shown); });
}

bool SelectionController::_can_select() const {
    const std::vector<std::string> names = _project_manager.album_names();
    if (std::find(names.begin(), names.end(), _project_manager.active_album()) != names.end()) return true;
    AppEvents::photo_select_refused();
    return false;
}

std::string SelectionController::_target(const std::optional<std::string>& photo_path) const {
    if (photo_path && !photo_path->empty()) return *photo_path;
    return _photo_manager.get_current_photo();
}

void SelectionController::select_photo(const std::optional<std::string>& photo_path) {
    const std::string target = _target(photo_path);
    if (target.empty() || !_can_select()) return;
    const PhotoPlaces before = _project_manager.places_of({target});
    const std::string album = _project_manager.active_album();
    _project_manager.add_active_album_photo(target);
    ProjectManager& project = _project_manager;
    _record("select " + target, before, [&project, album, target] {
        project.add_selected_photo_2_album(album, target);
        AppEvents::photo_status_changed();
        AppEvents::photo_next();
    }, target);
    AppEvents::photo_status_changed();
    AppEvents::photo_next();
}

void SelectionController::reject_photo(const std::optional<std::string>& photo_path) {
    const std::string target = _target(photo_path);
    if (target.empty()) return;
    const PhotoPlaces before = _project_manager.places_of({target});
    _project_manager.add_rejected_photo(target);
    ProjectManager& project = _project_manager;
    _record("reject " + target, before, [&project, target] {
        project.add_rejected_photo(target);
        AppEvents::photo_status_changed();
        AppEvents::photo_next();
    }, target);
    AppEvents::photo_status_changed();
    AppEvents::photo_next();
}

void SelectionController::select_photos(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty() || !_can_select()) return;
    const PhotoPlaces before = _project_manager.places_of(*photos);
    const std::string album = _project_manager.active_album();
    _project_manager.add_selected_photos_2_active_album(*photos);
    ProjectManager& project = _project_manager;
    _record("select " + std::to_string(photos->size()) + " photos", before, [&project, album, batch = *photos] {
        project.add_selected_photos_2_album(album, batch);
        AppEvents::photo_status_changed();
    }, photos->front());
    AppEvents::photo_status_changed();
}

void SelectionController::reject_photos(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty()) return;
    const PhotoPlaces before = _project_manager.places_of(*photos);
    // One pass for the batch: each photo leaves every album and "review_required"
    // and joins "rejected" in the batch's order.
    _project_manager.add_rejected_photos(*photos);
    ProjectManager& project = _project_manager;
    _record("reject " + std::to_string(photos->size()) + " photos", before, [&project, batch = *photos] {
        project.add_rejected_photos(batch);
        AppEvents::photo_status_changed();
    }, photos->front());
    AppEvents::photo_status_changed();
}

}  // namespace orvanta
