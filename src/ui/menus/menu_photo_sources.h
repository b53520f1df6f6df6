#pragma once
// What the Edit and Tools menus need to know about photos, handed in by whoever
// builds the menu bar: the photo list controller's viewable photos and the
// grid's checked photos. An empty function stands for "no photos" (or, for
// clear_checks, nothing to do). Called on the user-interface thread, from menu
// handlers.

#include <functional>

#include "events.h"

namespace orvanta {

struct MenuPhotoSources {
    std::function<PhotoList()> viewable_photos;  // the shown photos, in list order
    std::function<PhotoList()> checked_photos;   // the grid's checked photos
    std::function<void()> clear_checks;          // clears the grid's checks and repaints it
};

}  // namespace orvanta
