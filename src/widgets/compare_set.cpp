/*
 * Works out compare sets and pane rectangles from plain values, handing back changed copies and
 * leaving the arguments alone. Stepping and decoding ahead both rest on the same search past the
 * photos on show, so the photo decoded early is the one a forward step brings in.
 */
#include "widgets/compare_set.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvanta {

namespace {

// Positions in `shown` of the photos on show; those not shown are left out.
std::vector<std::size_t> positions(const CompareSet& set, const PhotoList& shown) {
    // The result is ascending even when the panes are not, as happens after replacements, so its
    // front and back are the outermost photos on show.
    const std::unordered_set<std::string> on_show(set.photos.begin(), set.photos.end());
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < shown.size() && found.size() < on_show.size(); ++i) {
        if (on_show.contains(shown[i])) found.push_back(i);
    }
    return found;
}

// With A B C D shown and A and C in the panes, a step forward gives D, never B, and a step back
// gives nothing.
std::optional<std::string> beyond(const CompareSet& set, const PhotoList& shown, int step) {
    const std::vector<std::size_t> found = positions(set, shown);
    if (found.empty()) return std::nullopt;
    if (step > 0) {
        if (found.back() + 1 < shown.size()) return shown[found.back() + 1];
    } else if (found.front() > 0) {
        return shown[found.front() - 1];
    }
    return std::nullopt;
}

}  // namespace

std::optional<CompareSet> compare_current(const PhotoList& shown, int current) {
    if (shown.size() < MIN_COMPARED || current < 0 || static_cast<std::size_t>(current) >= shown.size()) {
        return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(current);
    if (at + 1 < shown.size()) return CompareSet{{shown[at], shown[at + 1]}, 0};
    // At the end the pair is turned round: of five photos with the last current, the fourth and
    // fifth are shown and pane 1 is active, so the current photo is still the active one.
    return CompareSet{{shown[at - 1], shown[at]}, 1};
}

std::optional<CompareSet> compare_checked(const PhotoList& shown, const PhotoList& checked) {
    const std::unordered_set<std::string> wanted(checked.begin(), checked.end());
    CompareSet set;
    for (const std::string& photo : shown) {
        if (set.photos.size() == MAX_COMPARED) break;
        if (wanted.contains(photo)) set.photos.push_back(photo);
    }
    if (set.photos.size() < MIN_COMPARED) return std::nullopt;
    return set;
}

CompareSet with_next_active(CompareSet set) {
    if (!set.photos.empty()) set.active = (set.active + 1) % set.photos.size();
    return set;
}

CompareSet with_active(CompareSet set, std::size_t pane) {
    if (pane < set.photos.size()) set.active = pane;
    return set;
}

CompareSet with_inactive_replaced(CompareSet set, const PhotoList& shown, int step) {
    if (set.photos.size() < MIN_COMPARED) return set;
    const std::optional<std::string> brought = beyond(set, shown, step);
    if (!brought) return set;
    // With three panes, active 1 replaces pane 2 and active 2 replaces pane 0.
    set.photos[(set.active + 1) % set.photos.size()] = *brought;
    return set;
}

std::optional<std::string> next_to_compare(const CompareSet& set, const PhotoList& shown) {
    return beyond(set, shown, 1);
}

std::vector<wxRect> compare_pane_rects(wxSize area, std::size_t panes, int gap) {
    std::vector<wxRect> rects;
    if (panes == 0 || area.x <= 0 || area.y <= 0) return rects;
    const int cols = panes == 4 ? 2 : static_cast<int>(panes);
    const int rows = panes == 4 ? 2 : 1;
    // The gaps come off first: 804 pixels with two panes and a gap of 4 give 400 each, the second
    // at x 404. Pixels left over by the division stay empty at the far edge.
    const int width = std::max(1, (area.x - gap * (cols - 1)) / cols);
    const int height = std::max(1, (area.y - gap * (rows - 1)) / rows);
    for (std::size_t i = 0; i < panes; ++i) {
        const int col = static_cast<int>(i) % cols;
        const int row = static_cast<int>(i) / cols;
        rects.emplace_back(col * (width + gap), row * (height + gap), width, height);
    }
    return rects;
}

}  // namespace orvanta
