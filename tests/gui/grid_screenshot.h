#pragma once
// Reading a saved screenshot of the main window at points of the grid's own
// (unscrolled) area: what the X server shows, not what a test draws itself.

#include <string>

#include <wx/image.h>
#include <wx/window.h>

#include "widgets/grid_panel.h"

namespace orvanta::testing {

class GridScreenshot {
public:
    GridScreenshot(const std::string& png, wxWindow* window, GridPanel* grid)
        : _image(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG),
          _grid(grid),
          _origin(grid->ClientToScreen(wxPoint(0, 0)) - window->GetScreenRect().GetPosition()) {}

    bool ok() const { return _image.IsOk(); }
    wxColour at(wxPoint virtual_point) const {
        const wxPoint p = _origin + _grid->CalcScrolledPosition(virtual_point);
        return {_image.GetRed(p.x, p.y), _image.GetGreen(p.x, p.y), _image.GetBlue(p.x, p.y)};
    }
    // How many pixels inside `area` have exactly `colour`, or (with `other`) any other.
    int count(const wxRect& area, const wxColour& colour, bool other = false) const {
        int found = 0;
        for (int y = area.y; y <= area.GetBottom(); ++y) {
            for (int x = area.x; x <= area.GetRight(); ++x) found += (at({x, y}) == colour) != other;
        }
        return found;
    }

private:
    wxImage _image;
    GridPanel* _grid;
    wxPoint _origin;
};

}  // namespace orvanta::testing
