#pragma once
// Compare: two to four photos side by side, each pane with its file name on a
// strip in its status colour. One pane is active, marked by the ring the grid
// gives the current photo; Tab or a click on a pane makes it active, and the
// select, reject and arrow keys act on the active pane (an arrow brings the next
// or previous photo into the inactive pane after the active one, so that the
// best frame of a burst is found by elimination). The panes are fitted, or all
// under the loupe together, at one scale and the same relative spot; a left
// drag pans them all and the middle button opens or closes the loupe there.
//
// A child of the single-photo view, hidden until compare opens, shown in place
// of the photo or the grid. User-interface thread only. Its decodes run on the
// workers of its own decode caches: the panes' single-view bitmaps and the one
// that the next step would bring in, and while the loupe is open one full
// decode per pane, dropped when the loupe or compare closes.

#include <optional>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "controllers/decoded_photos.h"
#include "events.h"
#include "utils/theme.h"
#include "widgets/compare_set.h"
#include "widgets/loupe_picture.h"
#include "widgets/photo_status_index.h"
#include "widgets/scaled_bitmap.h"

namespace orvanta {

class AppConfigManager;
class PhotoManager;
class ProjectManager;

class ComparePanel : public wxWindow {
public:
    // The height of a pane's name strip, and the room kept between panes.
    static constexpr int CAPTION_HEIGHT = 28;
    static constexpr int GAP = 4;

    ComparePanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                 PhotoManager& photo_manager);

    bool is_open() const { return _set.has_value(); }
    const std::optional<CompareSet>& compared() const { return _set; }
    // Shows the panes (the caller hides what they replace) or hides them again.
    void open(CompareSet set);
    void close();

    // Whether the key action is compare's own while it shows, and carrying it out.
    bool takes(const std::string& action) const;
    void take(const std::string& action);

    void activate_next();
    void activate(std::size_t pane);
    void replace_inactive(int step);
    void decide_active(void (*publish)(const PhotoPathPayload&));

    // The loupe over all panes: open on the centres or close; scale steps; a pan
    // by tenths of a pane, the photos moving the other way as under a drag.
    void toggle_loupe();
    void step_loupe_scale(int steps);
    void pan_loupe(int tenths_x, int tenths_y);
    // The view of the pane's photo while the loupe is open.
    std::optional<LoupeView> loupe_view(std::size_t pane);

    // The whole pane, ring included, and the part that shows the photo.
    wxRect pane_rect(std::size_t pane) const;
    wxRect photo_rect(std::size_t pane) const;
    // Whether the pane's single-view bitmap, or its full decode, has arrived, for tests.
    bool has_preview(std::size_t pane) const;
    bool has_full_resolution(std::size_t pane) const;

    void apply_theme();
    void paint(wxDC& dc);

private:
    void _bind_events();
    void _want_photos();
    void _changed();
    void _paint_pane(wxDC& dc, std::size_t pane);
    const wxBitmap* _preview(std::size_t pane) const;
    const FullImage* _full_image(std::size_t pane) const;
    std::optional<std::size_t> _pane_at(wxPoint point) const;
    void _on_left_down(wxMouseEvent& event);
    void _on_middle_down(wxMouseEvent& event);
    void _on_motion(wxMouseEvent& event);
    void _on_left_up(wxMouseEvent& event);
    void _on_wheel(wxMouseEvent& event);

    AppConfigManager& _app_config;
    PhotoManager& _photo_manager;
    const ThemeSettings* _theme = nullptr;
    std::optional<CompareSet> _set;
    std::vector<LoupePicture> _pictures;
    // Each pane's single-view bitmap as fitted on screen.
    std::vector<ScaledBitmap> _fitted;
    // The loupe's view of some pane's photo; every pane shows it carried to its own photo.
    std::optional<LoupeView> _view;
    std::optional<wxPoint> _drag_from;
    PhotoStatusIndex _statuses;
    DecodedPhotos _previews;
    FullPhotos _full;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
