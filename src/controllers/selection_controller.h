#pragma once
// The culling decisions: select photos into the active album or reject them, the
// current photo one at a time (then on to the next photo) or a batch of checked
// photos (no move). Each decision changes the project document, publishes
// "photo.status_changed" and is recorded in the document's undo history: taking
// it back puts the photos where they stood and shows the (first) photo again;
// making it again repeats it on the album that was active then.
//
// Owned by the main window, built after the album controller; it keeps
// references to the project document, the photo list controller and the album
// controller, which outlive it. Subscribes its handlers in the constructor.
// User-interface thread only.

#include <functional>
#include <optional>
#include <string>

#include "events.h"

namespace orvanta {

class AlbumController;
class PhotoManager;
class ProjectManager;
struct PhotoPlaces;

class SelectionController {
public:
    SelectionController(ProjectManager& project_manager, PhotoManager& photo_manager,
                        AlbumController& album_controller);
    SelectionController(const SelectionController&) = delete;
    SelectionController& operator=(const SelectionController&) = delete;

    // The given photo, or the current photo when none is given; nothing at all
    // when there is neither. Publishes "photo.status_changed", then "photo.next".
    // A select while the active album names no album changes nothing, stays on
    // the photo and publishes "photo.select_refused" (so does a batch select).
    void select_photo(const std::optional<std::string>& photo_path);
    void reject_photo(const std::optional<std::string>& photo_path);
    // Batches, in the list's order; nothing for an empty or absent list.
    // Publish "photo.status_changed" once and stay on the current photo.
    void select_photos(const std::optional<PhotoList>& photos);
    void reject_photos(const std::optional<PhotoList>& photos);

private:
    // Makes a decision on `photos` and records it: `make` makes it, now and
    // when it is made again; `shown` is the photo shown when it is taken back or
    // made again.
    void _decide(const std::string& name, const PhotoList& photos, std::function<void()> make,
                 const std::string& shown);
    // Whether the active album exists; publishes "photo.select_refused" when not.
    bool _can_select() const;
    // The photo a single decision applies to; empty when there is none.
    std::string _target(const std::optional<std::string>& photo_path) const;

    ProjectManager& _project_manager;
    PhotoManager& _photo_manager;
    AlbumController& _album_controller;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
