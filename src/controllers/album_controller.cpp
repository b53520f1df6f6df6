#include "controllers/album_controller.h"

#include <wx/defs.h>

#include "model/project_manager.h"
#include "ui/dialog_service.h"

namespace orvanta {

namespace {
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }
}  // namespace

AlbumController::AlbumController(ProjectManager& project_manager, DialogService& dialogs)
    : _project_manager(project_manager), _dialogs(dialogs) {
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
    _project_manager.add_album(*name);
    _project_manager.set_active_album(*name);
    AppEvents::album_list_updated();
}

void AlbumController::on_edit_album(const std::optional<std::string>& name,
                                    const std::optional<std::string>& new_name) {
    if (!given(name) || !given(new_name)) return;
    const auto [renamed, message] = _project_manager.edit_album_name(*name, *new_name);
    if (!renamed) {
        _dialogs.message_box(nullptr, message, "Error", wxOK | wxICON_ERROR);
        return;
    }
    _project_manager.set_active_album(*new_name);
    AppEvents::album_list_updated();
}

void AlbumController::on_delete_album(const std::optional<std::string>& name) {
    if (!given(name)) return;
    const bool was_active = *name == _project_manager.active_album();
    _project_manager.remove_album(*name);
    const auto remaining = _project_manager.album_names();
    if (was_active && !remaining.empty()) _project_manager.set_active_album(remaining.front());
    AppEvents::album_list_updated();
    // Its photos may be pending now, and another album may be the active one.
    AppEvents::photo_status_changed();
}

void AlbumController::set_active_album(const std::optional<std::string>& name) {
    if (!given(name)) return;
    _project_manager.set_active_album(*name);
    AppEvents::photo_filter_changed({std::nullopt});
}

void AlbumController::remove_photo_from_album(const std::optional<std::string>& album_name,
                                              const std::optional<std::string>& photo_path) {
    if (!given(album_name) || !given(photo_path)) return;
    _project_manager.remove_album_photo(*album_name, *photo_path);
    AppEvents::photo_status_changed();
}

void AlbumController::remove_photos_from_active_album(const std::optional<PhotoList>& photos) {
    if (!photos || photos->empty()) return;
    _project_manager.remove_active_album_photos(*photos);
    AppEvents::photo_status_changed();
}

}  // namespace orvanta
