#pragma once
// The album commands: add, rename, delete, make active, and take photos out of an
// album. Each changes the project document through its operations and announces
// the change on the bus; only a failed rename shows something (an error box,
// through the dialog service).
//
// Owned by the main window, built after the photo list controller; it keeps
// references to the project document and the dialog service, which outlive it.
// Subscribes its handlers in the constructor. User-interface thread only.

#include <optional>
#include <string>

#include "events.h"

namespace orvanta {

class DialogService;
class ProjectManager;

class AlbumController {
public:
    AlbumController(ProjectManager& project_manager, DialogService& dialogs);
    AlbumController(const AlbumController&) = delete;
    AlbumController& operator=(const AlbumController&) = delete;

    // Adds the album (an existing one stays as it is), makes it active and
    // publishes "album.list_updated".
    void on_add_album(const std::optional<std::string>& name);
    // Renames; a refused rename shows the document's message under "Error" and
    // changes nothing. A renamed album becomes the active one.
    void on_edit_album(const std::optional<std::string>& name, const std::optional<std::string>& new_name);
    // Deletes the album; when it was active, the first remaining album takes over.
    // Publishes "album.list_updated", then "photo.status_changed".
    void on_delete_album(const std::optional<std::string>& name);
    // Makes the album active and asks for a recompute of the shown photos.
    void set_active_album(const std::optional<std::string>& name);
    void remove_photo_from_album(const std::optional<std::string>& album_name,
                                 const std::optional<std::string>& photo_path);
    void remove_photos_from_active_album(const std::optional<PhotoList>& photos);

private:
    ProjectManager& _project_manager;
    DialogService& _dialogs;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
