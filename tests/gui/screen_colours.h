#pragma once
// Colours measured from screenshots (save_screenshot): the background of an
// area, the colour of the text drawn on it, and their contrast ratio.

#include <map>
#include <string>
#include <tuple>

#include <wx/image.h>
#include <wx/window.h>

#include "utils/theme.h"

namespace orvanta::testing {

struct MeasuredText {
    wxColour background;
    wxColour text;
    double ratio = 1.0;
};

// The most frequent colour of `area` (in the image's pixels).
inline wxColour dominant_colour(const wxImage& image, const wxRect& area) {
    std::map<std::tuple<int, int, int>, int> counts;
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
            ++counts[{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}];
        }
    }
    std::tuple<int, int, int> best{0, 0, 0};
    int most = -1;
    for (const auto& [colour, count] : counts) {
        if (count > most) std::tie(best, most) = std::tie(colour, count);
    }
    return wxColour(std::get<0>(best), std::get<1>(best), std::get<2>(best));
}

// The background is the area's most frequent colour; the text colour is the
// pixel that stands out most against it (a glyph's fully covered pixels).
inline MeasuredText measure_text(const wxImage& image, const wxRect& area) {
    MeasuredText measured;
    measured.background = dominant_colour(image, area);
    measured.text = measured.background;
    const wxRect inside = area.Intersect(wxRect(image.GetSize()));
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
            const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            const double ratio = contrast_ratio(pixel, measured.background);
            if (ratio > measured.ratio) {
                measured.ratio = ratio;
                measured.text = pixel;
            }
        }
    }
    return measured;
}

// Where `window` lies in a screenshot of the top-level window `shot_of`.
inline wxRect area_in_shot(const wxWindow* shot_of, const wxWindow* window) {
    wxRect area = window->GetScreenRect();
    area.Offset(-shot_of->GetScreenRect().GetPosition());
    return area;
}

}  // namespace orvanta::testing
