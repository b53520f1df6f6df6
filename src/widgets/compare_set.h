#pragma once
// Compare's arithmetic: which photos its panes show, which pane is active, how
// the keys change that, and where the panes lie. Plain values, no window: any
// thread may use it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "events.h"

namespace orvanta {

inline constexpr std::size_t MIN_COMPARED = 2;
inline constexpr std::size_t MAX_COMPARED = 4;

struct CompareSet {
    // One photo per pane, in the order the panes are laid out.
    std::vector<std::string> photos;
    std::size_t active = 0;
    bool operator==(const CompareSet&) const = default;
};

// The photo at `current` of `shown` and the one after it (at the end of the
// list, the one before it); nothing when there are fewer than two photos.
std::optional<CompareSet> compare_current(const PhotoList& shown, int current);
// The checked photos in the order they are shown, at most MAX_COMPARED (the
// first ones); nothing when fewer than two of them are shown.
std::optional<CompareSet> compare_checked(const PhotoList& shown, const PhotoList& checked);

// The next pane is active, after the last the first.
CompareSet with_next_active(CompareSet set);
// The pane active after a click on `pane`.
CompareSet with_active(CompareSet set, std::size_t pane);
// The inactive pane after the active one (cycling round) shows the first photo
// of `shown` after the last one on show (`step` > 0) or the last photo before
// the first one on show (`step` < 0). Unchanged when there is no such photo.
CompareSet with_inactive_replaced(CompareSet set, const PhotoList& shown, int step);
// The photo that the next step forward would bring in, for decoding it early.
std::optional<std::string> next_to_compare(const CompareSet& set, const PhotoList& shown);

// The panes' rectangles in an area: side by side for two or three, two by two
// for four, `gap` pixels apart.
std::vector<wxRect> compare_pane_rects(wxSize area, std::size_t panes, int gap);

}  // namespace orvanta
