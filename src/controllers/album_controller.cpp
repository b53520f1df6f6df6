/*
 * Turns album events from the bus into changes of the project document, tells the views, and
 * records undo steps. A handler first notes what the way back needs, then makes the change, then
 * records the closures that undo and repeat it. The helpers at the top serve both the first run
 * and the redo, so the two act alike. Making an album active is the one command here that records
 * no step.
 */
#include "controllers/album_controller.h"

#include <wx/defs.h>

#include <utility>

#include "controllers/undo_steps.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"

namespace orvanta {

namespace {

// An absent name and an empty one count alike as not given; the handlers return without a change
// or an event.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// Adds the album unless it exists and makes it active.
void add_and_activate(ProjectManager& project, const std::string& name) {
    project.add_album(name);
    project.set_active_album(name);
    AppEvents::album_list_updated();
}

// Deletes the album; when it was active, the first remaining album takes over.
void delete_album(ProjectManager& project, const std::string& name) {
    // Read before the removal, because afterwards the active album may no longer be the deleted
    // one.
    const bool was_active = name == project.active_album();
    project.remove_album(name);
    const auto remaining = project.album_names();
    // With no album left, nothing is made active here.
    if (was_active && !remaining.empty()) project.set_active_album(remaining.front());
    AppEvents::album_list_updated();
    // Its photos may be pending now, and another album may be the active one.
    AppEvents::photo_status_changed();
}

// Renames the album and makes the new name active; (success, message) as the
// document answers.
std::pair<bool, std::string> rename_and_activate(ProjectManager& project, const std::string& name,
                                                 const std::string& new_name) {
    auto result = project.edit_album_name(name, new_name);
    // A refusal returns before the activation and the event, so the active album stays and the
    // views are not told of a change.
    if (!result.first) return result;
    project.set_active_album(new_name);
    AppEvents::album_list_updated();
    return result;
}

// Takes photos out of an album, records the step and tells the views.
void remove_and_record(ProjectManager& project, const std::string& step, const std::string& album,
                       const PhotoList& photos) {
    // The places must be read before make() runs; afterwards the photos are already out of the
    // album.
    const PhotoPlaces before = project.places_of(photos);
    // Album name and photo list are copied because the closure lives on in the recorded step,
    // after the caller's arguments are gone.
    auto make = [&project, album, photos] {
        project.remove_album_photos(album, photos);
        AppEvents::photo_status_changed();
    };
    make();
    record_places_step(project, step, before, std::move(make));
}

}  // namespace

AlbumController::AlbumController(ProjectManager& project_manager, DialogService& dialogs)
    : _project_manager(project_manager), _dialogs(dialogs) {
    // The handlers capture `this`, so their subscriptions are held in a member of the controller.
    _subscriptions +=
        AppEventSubscriptions::album_add([this](const NamePayload& p) { on_add_album(p.name); });
    _subscriptions += AppEventSubscriptions::album_edit(
        [this](const AlbumEditPayload& p) { on_edit_album(p.name, p.new_name); });
    _subscriptions +=
        AppEventSubscriptions::album_delete([this](const NamePayload& p) { on_delete_album(p.name); });
    _subscriptions +=
        AppEventSubscriptions::album_set_active([this](const NamePayload& p) { set_active_album(p.name); });
    _subscriptions += AppEventSubscriptions::album_remove_photo(
        [this](const AlbumPhotoPayload& p) { remove_photo_from_album(p.album_name, p.photo_path); });
    _subscriptions += AppEventSubscriptions::grid_remove_checked_from_album(
        [this](const PhotosPayload& p) { remove_photos_from_active_album(p.photos); });
}

void AlbumController::on_add_album(const std::optional<std::string>& name) {
    if (!given(name)) return;
    // Asked before the album is added; afterwards the name would be found in either case.
    const bool is_new = !_project_manager.album_index(*name);
    const std::string was_active = _project_manager.active_album();
    add_and_activate(_project_manager, *name);
    // The closures capture the document rather than the controller, so a recorded step does not
    // depend on this object.
    ProjectManager& project = _project_manager;
    _project_manager.undo_history().record({
        .name = "add album " + *name,
        .undo =
            [&project, album = *name, is_new, was_active] {
                // An album that existed before the command keeps its place and photos on undo;
                // only the change of active album is taken back.
                if (is_new) project.remove_album(album);
                project.set_active_album(was_active);
                AppEvents::album_list_updated();
            },
        .redo = [&project, album = *name] { add_and_activate(project, album); },
    });
}

void AlbumController::on_edit_album(const std::optional<std::string>& name,
                                    const std::optional<std::string>& new_name) {
    if (!given(name) || !given(new_name)) return;
    // Position and active album are noted before the rename, while the old name can still be
    // looked up.
    const auto index = _project_manager.album_index(*name);
    // The rename makes the new name active even if another album was. With B active, renaming A to
    // C activates C; undo restores the name A and makes B active again.
    const std::string was_active = _project_manager.active_album();
    const auto [renamed, message] = rename_and_activate(_project_manager, *name, *new_name);
    if (!renamed) {
        _dialogs.message_box(nullptr, message, "Error", wxOK | wxICON_ERROR);
        return;
    }
    ProjectManager& project = _project_manager;
    _project_manager.undo_history().record({
        .name = "rename album " + *name + " to " + *new_name,
        .undo =
            [&project, old_name = *name, new_name = *new_name, index = index.value_or(0), was_active] {
                // The old name has to be back first, since the move and possibly the activation
                // refer to the album by it.
                project.edit_album_name(new_name, old_name);
                project.move_album(old_name, index);
                project.set_active_album(was_active);
                AppEvents::album_list_updated();
            },
        .redo = [&project, old_name = *name, new_name = *new_name] {
            rename_and_activate(project, old_name, new_name);
        },
    });
}

void AlbumController::on_delete_album(const std::optional<std::string>& name) {
    if (!given(name)) return;
    const auto index = _project_manager.album_index(*name);
    // Keeps a full copy of the album's photos, because the undo has to rebuild the album after the
    // document has dropped it.
    Album deleted{*name, _project_manager.get_album_photos(*name)};
    const std::string was_active = _project_manager.active_album();
    delete_album(_project_manager, *name);
    // A name without an index was no album, so there is nothing to bring back and no step is
    // recorded.
    if (!index) return;
    ProjectManager& project = _project_manager;
    _project_manager.undo_history().record({
        .name = "delete album " + *name,
        .undo =
            [&project, deleted = std::move(deleted), index = *index, was_active] {
                // Inserted before the activation, which may name this very album. With A, B and C
                // and B active, deleting B activates A; undo puts B back between A and C and makes
                // it active again.
                project.insert_album(index, deleted);
                project.set_active_album(was_active);
                AppEvents::album_list_updated();
                AppEvents::photo_status_changed();
            },
        .redo = [&project, album = *name] { delete_album(project, album); },
    });
}

void AlbumController::set_active_album(const std::optional<std::string>& name) {
    if (!given(name)) return;
    // Leaves no undo step of its own; the add, rename and delete steps carry the earlier active
    // album and restore it themselves.
    _project_manager.set_active_album(*name);
    AppEvents::photo_filter_changed({std::nullopt});
}

void AlbumController::remove_photo_from_album(const std::optional<std::string>& album_name,
                                              const std::optional<std::string>& photo_path) {
    if (!given(album_name) || !given(photo_path)) return;
    // A single photo goes through the same helper as a list of one; only the step's name differs,
    // giving the path instead of a count.
    remove_and_record(_project_manager, "remove " + *photo_path + " from album " + *album_name, *album_name,
                      {*photo_path});
}

void AlbumController::remove_photos_from_active_album(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty()) return;
    // The name is fixed now, so repeating the step takes the photos out of this album even when
    // another one is active by then.
    const std::string album = _project_manager.active_album();
    remove_and_record(_project_manager, "remove " + std::to_string(photos->size()) + " photos from album " + album,
                      album, *photos);
}

}  // namespace orvanta
