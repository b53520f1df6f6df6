#pragma once
// View state: which of the two photo views fills the photo area and which view
// filter chooses the photos. Owned by the main window; read and written on the
// user-interface thread only. Setting a value notifies nobody: whoever changes it
// announces the change on the bus.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// The five view filters, in the order of the view options block's choices.
enum class PhotoViewOptions { ALL = 0, SELECTED = 1, REJECTED = 2, PENDING = 3, REVIEW_REQUIRED = 4 };

inline constexpr std::array<PhotoViewOptions, 5> ALL_PHOTO_VIEW_OPTIONS = {
    PhotoViewOptions::ALL, PhotoViewOptions::SELECTED, PhotoViewOptions::REJECTED,
    PhotoViewOptions::PENDING, PhotoViewOptions::REVIEW_REQUIRED};

// The member's string value, equal to its own name ("ALL", "REVIEW_REQUIRED", ...).
std::string_view to_string(PhotoViewOptions option);
std::optional<PhotoViewOptions> photo_view_option_from_string(std::string_view text);

class UIState {
public:
    bool is_grid_view() const { return _is_grid_view; }
    void set_is_grid_view(bool value) { _is_grid_view = value; }

    PhotoViewOptions photo_view_type() const { return _photo_view_type; }
    void set_photo_view_type(PhotoViewOptions value) { _photo_view_type = value; }

private:
    bool _is_grid_view = false;
    PhotoViewOptions _photo_view_type = PhotoViewOptions::ALL;
};

}  // namespace orvanta
