#pragma once
// The left pane: the current photo, centred and fitted, or the thumbnail grid
// that it owns as its only child. In the single-photo mode it turns the mouse
// into culling commands: a left click selects and a right click rejects the
// current photo (after 200 ms without a second click), a left double click goes
// back and a right double click forward, the wheel moves between photos, and the
// wheel with Ctrl held zooms. Each of the three kinds can be switched off in the
// settings; a switch is read when its action happens.
//
// Built by the main window as a child of its splitter; lives until the window
// closes. Holds references to the settings, the project document, the three
// controllers, the translations and the view state, owning none of them. Only
// the user-interface thread touches it.
//
// The loupe (middle button, or the "view.loupe" topic) shows the photo at one of
// its scales from the full-resolution decode; while it is open, a left drag pans
// and no click selects, rejects or navigates, and Ctrl with the wheel steps its
// scale around the pointer. It stays open from photo to photo, at the same scale
// and relative spot, and closes when the grid shows. Each change is published as
// "view.loupe_changed". While compare shows (its own child window), the loupe's
// topics act on compare's panes instead.
//
// The photo on display is the photo list controller's bitmap as taken at the
// last "photo.loaded" (or "photo.list_updated" outside the grid). The scaled copy
// drawn on screen is kept between repaints and made again only when the target
// size or the photo changes.

#include <wx/bitmap.h>
#include <wx/window.h>
#include <wx/timer.h>

#include "events.h"
#include "widgets/loupe_mode.h"
#include "widgets/scaled_bitmap.h"

namespace orvanta {

class AlbumController;
class AppConfigManager;
class ComparePanel;
class GridPanel;
class Languages;
class PhotoManager;
class AnalysisFindings;
struct OverlayPlacement;
class ProjectManager;
class SelectionController;
class UIState;

// A plain window, not a wxPanel: a panel with a focusable child gives up its own
// keyboard focus to that child, and while the grid is hidden the keys would go
// nowhere.
class PhotoPanel : public wxWindow {
public:
    // How long a press waits for a second one before it counts as a single click.
    static constexpr int CLICK_DELAY_MS = 200;

    PhotoPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
               const AnalysisFindings& findings, PhotoManager& photo_manager, SelectionController& selection_controller,
               AlbumController& album_controller, Languages& languages, UIState& ui_state);

    GridPanel* grid_panel = nullptr;
    ComparePanel* compare_panel = nullptr;

    // MIN_ZOOM to MAX_ZOOM; back to 1.0 whenever a photo arrives.
    double zoom() const { return _zoom; }
    // Sets the zoom, kept within MIN_ZOOM..MAX_ZOOM, and repaints.
    void set_zoom(double zoom);

    // The photos checked in the grid, in no defined order.
    PhotoList grid_checked_photos() const;
    // Unchecks every photo of the grid.
    void clear_grid_checks();

    // "photo.loaded": takes the current photo at zoom 1.0.
    void on_load_photo();
    // "photo.list_updated": the grid in grid mode, otherwise the same as a new photo.
    void on_photo_list_updated();
    // "view.grid".
    void on_grid_toggle(std::optional<bool> is_grid);
    void show_grid();
    void hide_grid();
    // Gives the keyboard focus to the grid while it shows, else to the pane.
    void take_focus();
    void apply_theme();
    // Redraws the no-photo text in the current language.
    void apply_language();

    // The loupe: open on the photo's centre or close; `steps` scales up or down;
    // a pan by tenths of the pane, the photo moving the other way as under a drag.
    void toggle_loupe();
    void step_loupe_scale(int steps);
    void pan_loupe(int tenths_x, int tenths_y);
    const LoupeMode& loupe() const { return _loupe; }

    // Compare ("view.compare"): opens on the grid's checked photos (two to four)
    // or else on the current photo and the next, in place of the photo or the
    // grid; closing shows them again, with the photo of the active pane current.
    void toggle_compare();
    // The analysis overlay (key I) over the photo, fitted or in the loupe.
    void toggle_face_overlay();
    bool shows_face_overlay() const { return _face_overlay; }

    // Draws the pane onto `dc` as a paint does.
    void paint(wxDC& dc);

    // The photo on display (not IsOk() when there is none).
    const wxBitmap& displayed_bitmap() const { return _bitmap; }
    // How many times the photo has been rescaled for the screen, for tests.
    int rescale_count() const { return _scaled.rescales(); }
    // Whether a press is waiting for its timer (a single click not yet decided),
    // for tests: they wait for the timer itself instead of for a stretch of time.
    bool click_pending() const { return _left_timer.IsRunning() || _right_timer.IsRunning(); }

private:
    void initialize_ui();
    void bind_events();
    bool in_grid_mode() const;
    void publish_if_enabled(const char* control, void (*publish)(const NoPayload&));
    void decide_on_current_photo(void (*publish)(const PhotoPathPayload&));

    void on_size(wxSizeEvent& event);
    void on_paint(wxPaintEvent& event);
    void on_mouse_wheel(wxMouseEvent& event);
    // A press (re)starts the button's timer; a double click stops it and navigates.
    void on_press(wxMouseEvent& event, wxTimer& timer);
    void on_double_click(wxMouseEvent& event, wxTimer& timer, void (*navigate)(const NoPayload&));
    void on_middle_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    // Repaints and tells the status block what the loupe shows now.
    void loupe_changed();
    void close_loupe();
    void draw_overlay(wxDC& dc, const OverlayPlacement& placement);
    void close_compare(bool keep_active_photo);
    // The photos next to the current one, the likeliest next first.
    std::vector<std::string> neighbours() const;

    AppConfigManager& _app_config;
    ProjectManager& _project_manager;
    const AnalysisFindings& _findings;
    PhotoManager& _photo_manager;
    SelectionController& _selection_controller;
    AlbumController& _album_controller;
    Languages& _languages;
    UIState& _ui_state;

    double _zoom = 1.0;
    wxBitmap _bitmap;
    // _bitmap as drawn on screen.
    ScaledBitmap _scaled;
    wxTimer _left_timer;
    wxTimer _right_timer;
    // Where the last drag event of a loupe pan was, while the left button is held.
    std::optional<wxPoint> _drag_from;
    LoupeMode _loupe;
    bool _face_overlay = false;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
