/*
 * Flips a photo's check: erase returning 0 means the path was absent, so it is inserted.
 */
#include "widgets/grid_selection_manager.h"

namespace orvanta {

void GridSelectionManager::toggle(const std::string& path) {
    if (_checked.erase(path) == 0) _checked.insert(path);
}

}  // namespace orvanta
