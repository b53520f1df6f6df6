/*
 * Shows one of three things in the same space: the current photo, painted here, or the grid or
 * compare child window. Mouse events and application events arrive through the handlers bound in
 * bind_events(); clicks and the wheel leave again as published events, which wait until the photo
 * list has settled. paint() works from the bitmap taken by on_load_photo(), the zoom, the loupe's
 * view and the overlay switch, so handlers change that state and call Refresh(). The loupe is
 * closed before the grid or compare takes the space, and keyboard focus is moved along with the
 * window that shows.
 */
#include "widgets/photo_panel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/sizer.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "model/state/ui_state.h"
#include "utils/theme.h"
#include "saving/analysis_findings.h"
#include "widgets/compare_panel.h"
#include "widgets/face_overlay.h"
#include "widgets/grid_panel.h"
#include "widgets/photo_view_geometry.h"

namespace orvanta {

namespace {
// These three are the names under which mouse_control_enabled() is asked about a kind of mouse
// action.
constexpr const char* SELECT_REJECT = "select_reject";
constexpr const char* NAVIGATION = "navigation";
constexpr const char* ZOOM = "zoom";
constexpr double ZOOM_CHANGE_EPSILON = 1e-6;

// True when the focus is on the window itself or on something inside it. Callers ask before they
// show or hide children, because that can move the focus.
bool focus_within(const wxWindow* window) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus != nullptr && (focus == window || window->IsDescendant(focus));
}
}  // namespace

// The children must exist before the events are bound, since the handlers use them without a null
// check, and before the theme is applied, since that walks over them. Each timer has its own id,
// by which bind_events() tells their events apart.
PhotoPanel::PhotoPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                       const AnalysisFindings& findings, PhotoManager& photo_manager, SelectionController& selection_controller,
                       AlbumController& album_controller, Languages& languages, UIState& ui_state)
    : wxWindow(parent, wxID_ANY),
      _app_config(app_config),
      _project_manager(project_manager),
      _findings(findings),
      _photo_manager(photo_manager),
      _selection_controller(selection_controller),
      _album_controller(album_controller),
      _languages(languages),
      _ui_state(ui_state),
      _left_timer(this, wxWindow::NewControlId()),
      _right_timer(this, wxWindow::NewControlId()),
      _loupe([this] { Refresh(false); }) {
    initialize_ui();
    bind_events();
    apply_theme();
}

void PhotoPanel::initialize_ui() {
    // Every pixel is painted here, through a buffer: no separate erase, no flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    grid_panel = new GridPanel(this, _app_config, _project_manager, _findings, _photo_manager, _languages,
                               GridGeometry::THUMBNAIL_SIZE, GridGeometry::PADDING);
    grid_panel->Hide();
    compare_panel = new ComparePanel(this, _app_config, _project_manager, _photo_manager);
    // Both children have the full share of the sizer; a hidden one takes no room, so the one that
    // shows fills the pane.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_panel, 1, wxEXPAND);
    sizer->Add(compare_panel, 1, wxEXPAND);
    SetSizer(sizer);
}

void PhotoPanel::bind_events() {
    Bind(wxEVT_SIZE, &PhotoPanel::on_size, this);
    Bind(wxEVT_PAINT, &PhotoPanel::on_paint, this);
    Bind(wxEVT_MOUSEWHEEL, &PhotoPanel::on_mouse_wheel, this);
    // Left: select after a click, back on a double click; right: reject, forward.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) { on_press(event, _left_timer); });
    Bind(wxEVT_LEFT_DCLICK,
         [this](wxMouseEvent& event) { on_double_click(event, _left_timer, &AppEvents::photo_prev); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) { on_press(event, _right_timer); });
    Bind(wxEVT_MIDDLE_DOWN, &PhotoPanel::on_middle_down, this);
    Bind(wxEVT_LEFT_UP, &PhotoPanel::on_left_up, this);
    Bind(wxEVT_MOTION, &PhotoPanel::on_motion, this);
    // The capture is already gone here, so the drag is just forgotten and nothing is released.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { _drag_from.reset(); });
    Bind(wxEVT_RIGHT_DCLICK,
         [this](wxMouseEvent& event) { on_double_click(event, _right_timer, &AppEvents::photo_next); });
    // The timers' actions do not look at the grid mode: a click made just before
    // the grid appeared still counts.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { decide_on_current_photo(&AppEvents::select_photo); },
         _left_timer.GetId());
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { decide_on_current_photo(&AppEvents::reject_photo); },
         _right_timer.GetId());

    _subscriptions += AppEventSubscriptions::photo_loaded([this](const NoPayload&) { on_load_photo(); });
    _subscriptions += AppEventSubscriptions::photo_list_updated([this](const NoPayload&) { on_photo_list_updated(); });
    _subscriptions += AppEventSubscriptions::view_grid_toggle(
        [this](const GridPayload& payload) { on_grid_toggle(payload.is_grid); });
    _subscriptions += AppEventSubscriptions::view_loupe([this](const NoPayload&) { toggle_loupe(); });
    _subscriptions += AppEventSubscriptions::view_loupe_scale(
        [this](const StepPayload& payload) { step_loupe_scale(payload.steps.value_or(0)); });
    _subscriptions += AppEventSubscriptions::view_loupe_pan([this](const PanPayload& payload) {
        pan_loupe(payload.tenths_x.value_or(0), payload.tenths_y.value_or(0));
    });
    _subscriptions += AppEventSubscriptions::view_compare([this](const NoPayload&) { toggle_compare(); });
    _subscriptions += AppEventSubscriptions::view_face_overlay([this](const NoPayload&) { toggle_face_overlay(); });
    // New findings or limits: the overlay shows them.
    _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) {
        if (_face_overlay) Refresh(false);
    });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
}

bool PhotoPanel::in_grid_mode() const { return _ui_state.is_grid_view(); }

// Also runs outside the grid when the list is updated, so a list change resets the zoom as well.
// The scaled copy is dropped because it was made from the previous bitmap.
void PhotoPanel::on_load_photo() {
    _zoom = 1.0;
    _bitmap = _photo_manager.photo_bitmap().IsOk() ? _photo_manager.photo_bitmap() : wxBitmap();
    _scaled.forget();
    // Read before show(), so that an open loupe's listeners are told of the result whatever show()
    // does with the view.
    const bool was_open = _loupe.is_open();
    _loupe.show(GetClientSize(), _photo_manager.get_current_photo(), _bitmap, neighbours());
    if (was_open) loupe_changed();
    Refresh(false);
    Layout();
}

// At index 2 of five photos this gives photos 3 and 1, in that order; at index 0 only photo 1, at
// index 4 only photo 3. A negative index, no current photo, gives none.
std::vector<std::string> PhotoPanel::neighbours() const {
    const PhotoList& shown = _photo_manager.viewable_photos();
    const int index = _photo_manager.current_index();
    std::vector<std::string> around;
    if (index < 0) return around;
    if (index + 1 < static_cast<int>(shown.size())) around.push_back(shown[static_cast<std::size_t>(index) + 1]);
    if (index > 0) around.push_back(shown[static_cast<std::size_t>(index) - 1]);
    return around;
}

// Compare comes first, so while it is open this panel's own loupe is left alone. Otherwise an open
// loupe closes, and a closed one opens only over a photo in the single view; nothing is published
// when opening fails.
void PhotoPanel::toggle_loupe() {
    if (compare_panel->is_open()) {
        compare_panel->toggle_loupe();
    } else if (_loupe.is_open()) {
        close_loupe();
    } else if (!in_grid_mode() && _bitmap.IsOk() && _loupe.open_centred(GetClientSize())) {
        loupe_changed();
    }
}

// Does nothing when the loupe is closed, so show_grid() and toggle_compare() can call it without
// asking. A key or the middle button can close the loupe in the middle of a drag, so the drag and
// the mouse capture end here too; ReleaseMouse() may only be called while the window holds the
// capture.
void PhotoPanel::close_loupe() {
    if (!_loupe.is_open()) return;
    _loupe.close();
    _drag_from.reset();
    if (HasCapture()) ReleaseMouse();
    loupe_changed();
}

void PhotoPanel::step_loupe_scale(int steps) {
    if (compare_panel->is_open()) compare_panel->step_loupe_scale(steps);
    if (!_loupe.is_open()) return;
    _loupe.step_scale(GetClientSize(), steps);
    loupe_changed();
}

void PhotoPanel::pan_loupe(int tenths_x, int tenths_y) {
    if (compare_panel->is_open()) compare_panel->pan_loupe(tenths_x, tenths_y);
    if (!_loupe.is_open()) return;
    const wxSize pane = GetClientSize();
    // A pan leaves the scale as it was, and the scale is what loupe_changed() publishes, so a
    // repaint is enough.
    _loupe.pan(pane, tenths_drag(pane, tenths_x, tenths_y));
    Refresh(false);
}

void PhotoPanel::toggle_compare() {
    if (compare_panel->is_open()) {
        close_compare(true);
        return;
    }
    const PhotoList& shown = _photo_manager.viewable_photos();
    // The checked photos count only in grid mode. When they make no set, the current photo is
    // tried, and when that fails too nothing on screen has been touched yet.
    std::optional<CompareSet> set = in_grid_mode() ? compare_checked(shown, grid_checked_photos()) : std::nullopt;
    if (!set) set = compare_current(shown, _photo_manager.current_index());
    if (!set) return;
    close_loupe();
    if (grid_panel->IsShown()) grid_panel->Hide();
    compare_panel->open(*set);
    Layout();
}

// With `keep_active_photo` the photo of the active pane becomes the current one; on_grid_toggle()
// passes false, so switching the view leaves the current photo alone.
void PhotoPanel::close_compare(bool keep_active_photo) {
    if (!compare_panel->is_open()) return;
    // The set is copied and the focus noted before close(), as both may be lost by it. The grid is
    // shown again before take_focus(), which chooses its target by what is showing.
    const CompareSet set = *compare_panel->compared();
    const bool had_focus = focus_within(this);
    compare_panel->close();
    if (in_grid_mode()) grid_panel->Show();
    Layout();
    if (had_focus) take_focus();
    Refresh(false);
    if (!keep_active_photo) return;
    // The photo found best by comparing is where culling goes on.
    const PhotoList& shown = _photo_manager.viewable_photos();
    const auto found = std::find(shown.begin(), shown.end(), set.photos[set.active]);
    const int index = static_cast<int>(found - shown.begin());
    // A photo that left the list while it was compared is not found, and the current photo stays.
    // One that is already current is not opened again, which would be a needless load.
    if (found != shown.end() && index != _photo_manager.current_index()) _photo_manager.open_photo(index);
}

// Also called after closing, when the view is empty, so that listeners learn that the loupe is
// gone.
void PhotoPanel::loupe_changed() {
    const auto& view = _loupe.view();
    AppEvents::view_loupe_changed({shown_scale(view)});
    Refresh(false);
}

void PhotoPanel::set_zoom(double zoom) {
    _zoom = std::clamp(zoom, MIN_ZOOM, MAX_ZOOM);
    Refresh(false);
}

PhotoList PhotoPanel::grid_checked_photos() const { return grid_panel->checked_photos(); }

void PhotoPanel::clear_grid_checks() { grid_panel->clear_checks(); }

void PhotoPanel::on_photo_list_updated() {
    if (in_grid_mode()) {
        // Compare keeps its photos while the list changes behind it.
        if (!compare_panel->is_open()) show_grid();
    } else {
        on_load_photo();
    }
}

void PhotoPanel::on_grid_toggle(std::optional<bool> is_grid) {
    // Compare goes first: closing it may bring the grid back, and the call below then settles what
    // shows.
    close_compare(false);
    if (is_grid.value_or(false)) {
        show_grid();
    } else {
        hide_grid();
    }
}

void PhotoPanel::show_grid() {
    close_loupe();
    const bool had_focus = focus_within(this);
    grid_panel->Show();
    // The grid takes the focus from the pane, so that its scroll keys work.
    if (had_focus) grid_panel->SetFocus();
    Layout();
    // Comes after Layout(), which gives the grid the size that scrolling depends on.
    grid_panel->scroll_to_current();
    Refresh(false);
}

void PhotoPanel::hide_grid() {
    // A hidden grid keeping the focus would swallow every key.
    if (focus_within(grid_panel)) SetFocus();
    if (grid_panel->IsShown()) grid_panel->Hide();
    Layout();
    Refresh(false);
}

// Compare is asked before the grid, and the pane itself takes the keys when neither child shows.
void PhotoPanel::take_focus() {
    if (compare_panel->IsShown()) {
        compare_panel->SetFocus();
    } else if (grid_panel->IsShown()) {
        grid_panel->SetFocus();
    } else {
        SetFocus();
    }
}

// The call names its namespace because the plain name would find this method instead of the free
// function.
void PhotoPanel::apply_theme() {
    // The walk colours this panel and, through it, the grid; the paint clears to
    // the background colour and draws the no-photo text in the foreground colour.
    orvanta::apply_theme(this, _app_config.theme());
    Refresh(false);
}

void PhotoPanel::apply_language() { Refresh(false); }

void PhotoPanel::on_size(wxSizeEvent& event) {
    _loupe.fit_to(GetClientSize());
    Refresh(false);
    // Skipping lets wxWidgets go on with its own handling, which lays out the children through the
    // sizer.
    event.Skip();
}

void PhotoPanel::on_paint(wxPaintEvent& /*event*/) {
    wxBufferedPaintDC dc(this);
    paint(dc);
}

void PhotoPanel::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // The child window covers the pane in these modes, so the cleared background is all that is
    // needed.
    if (in_grid_mode() || compare_panel->is_open()) return;
    const wxSize pane = GetClientSize();
    if (!_bitmap.IsOk()) {
        wxFont font = GetFont();
        font.SetPointSize(14);
        dc.SetFont(font);
        dc.SetTextForeground(GetForegroundColour());
        const wxString text = wxString::FromUTF8(_languages.get_text("no_photos_available"));
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (pane.x - extent.x) / 2, (pane.y - extent.y) / 2);
        return;
    }
    if (_loupe.is_open()) {
        _loupe.paint(dc, pane);
        if (_face_overlay) {
            // The overlay is given the rectangle of the whole photo in pane pixels, not just the
            // part in view: a 6000 x 4000 photo at scale 0.5 gives 3000 x 2000, with an origin
            // that may be negative. The fitted branch below does the same with its placement, so
            // one drawing routine serves both.
            const LoupeView& view = *_loupe.view();
            const PhotoPoint origin = photo_origin(view, pane);
            draw_overlay(dc, {{origin.x, origin.y}, {view.photo.x * view.scale, view.photo.y * view.scale}});
        }
        return;
    }
    const std::optional<PhotoPlacement> placement = place_photo(_bitmap.GetSize(), _zoom, pane);
    if (!placement) return;
    dc.DrawBitmap(_scaled.of(_bitmap, placement->size), placement->position);
    if (_face_overlay) {
        draw_overlay(dc, {{static_cast<double>(placement->position.x), static_cast<double>(placement->position.y)},
                          {static_cast<double>(placement->size.x), static_cast<double>(placement->size.y)}});
    }
}

void PhotoPanel::toggle_face_overlay() {
    _face_overlay = !_face_overlay;
    Refresh(false);
}

// Findings and limits are looked up at each paint, so a change to either needs no more than a
// repaint.
void PhotoPanel::draw_overlay(wxDC& dc, const OverlayPlacement& placement) {
    const std::string photo = _photo_manager.get_current_photo();
    if (photo.empty()) return;
    draw_face_overlay(dc, _findings.current(photo), _app_config.analysis_limits(), placement, _languages);
}

void PhotoPanel::on_mouse_wheel(wxMouseEvent& event) {
    event.Skip();
    // A sideways swipe is no request to move between photos.
    if (in_grid_mode() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0) return;
    const int steps = wheel_steps(event.GetWheelRotation(), event.GetWheelDelta());
    // One wheel event moves the loupe by one scale, even when it carries several steps. Without
    // Ctrl the wheel still goes to the next or previous photo while the loupe is open.
    if (event.ControlDown() && _loupe.is_open()) {
        _loupe.step_scale(GetClientSize(), steps > 0 ? 1 : -1, event.GetPosition());
        loupe_changed();
        return;
    }
    if (event.ControlDown()) {
        // With Ctrl held the wheel only ever zooms, also when zooming is off.
        if (!_app_config.mouse_control_enabled(ZOOM)) return;
        const double new_zoom = zoom_after_steps(_zoom, steps);
        // At either end of the zoom range a further step may change nothing, and then the repaint
        // is spared. The tolerance absorbs floating-point rounding.
        if (std::abs(new_zoom - _zoom) > ZOOM_CHANGE_EPSILON) set_zoom(new_zoom);
        return;
    }
    publish_if_enabled(NAVIGATION, steps > 0 ? &AppEvents::photo_prev : &AppEvents::photo_next);
}

// In the single view a press only starts the timer; what it means is decided when the timer fires
// or a double click stops it. In the loupe a left press starts a drag, with the mouse captured so
// that motion outside the pane still arrives, and a right press does nothing.
void PhotoPanel::on_press(wxMouseEvent& event, wxTimer& timer) {
    event.Skip();
    if (in_grid_mode()) return;
    if (!_loupe.is_open()) {
        timer.StartOnce(CLICK_DELAY_MS);
    } else if (event.LeftDown()) {
        _drag_from = event.GetPosition();
        if (!HasCapture()) CaptureMouse();
    }
}

// A second press after 150 ms arrives while the 200 ms timer is running, so stopping it cancels
// the select or reject. That happens before the navigation switch is read: with navigation off, a
// double click does nothing at all instead of counting as a single click.
void PhotoPanel::on_double_click(wxMouseEvent& event, wxTimer& timer, void (*navigate)(const NoPayload&)) {
    event.Skip();
    if (in_grid_mode() || _loupe.is_open()) return;
    timer.Stop();
    publish_if_enabled(NAVIGATION, navigate);
}

void PhotoPanel::on_middle_down(wxMouseEvent& event) {
    event.Skip();
    if (in_grid_mode()) return;
    if (_loupe.is_open()) {
        close_loupe();
        return;
    }
    const wxSize pane = GetClientSize();
    // The same bitmap, zoom and pane size as in paint(), so the pointer is matched against the
    // photo as it is seen on screen.
    const std::optional<PhotoPlacement> fitted = _bitmap.IsOk() ? place_photo(_bitmap.GetSize(), _zoom, pane)
                                                                : std::nullopt;
    if (fitted && _loupe.open_at(pane, *fitted, event.GetPosition())) loupe_changed();
}

void PhotoPanel::on_motion(wxMouseEvent& event) {
    event.Skip();
    if (!_drag_from || !_loupe.is_open() || !event.LeftIsDown()) return;
    const wxPoint at = event.GetPosition();
    // The distance is taken from the last motion event, not from the press: going from (100, 100)
    // to (110, 95) pans by (10, -5), and the new point is kept for the next event. Measuring from
    // the press would count earlier movement again.
    _loupe.pan(GetClientSize(), at - *_drag_from);
    _drag_from = at;
    Refresh(false);
}

// Ordinary clicks end here too, when there is no drag and no capture, hence the check before
// releasing.
void PhotoPanel::on_left_up(wxMouseEvent& event) {
    event.Skip();
    _drag_from.reset();
    if (HasCapture()) ReleaseMouse();
}

// Clicks and the wheel, like the keys, act on the list the user will see: while it
// is being recomputed they wait for it.
void PhotoPanel::publish_if_enabled(const char* control, void (*publish)(const NoPayload&)) {
    // The switch is read now, at the time of the action, not when the list settles. The callback
    // holds just the function pointer, so it does not depend on this panel when it runs.
    if (_app_config.mouse_control_enabled(control)) _photo_manager.when_settled([publish] { publish({}); });
}

// Runs when a click's timer fires. The photo is looked up inside the callback, once the list has
// settled, so the decision falls on the photo that is current then and not on one remembered from
// the press; without a current photo nothing is published.
void PhotoPanel::decide_on_current_photo(void (*publish)(const PhotoPathPayload&)) {
    if (!_app_config.mouse_control_enabled(SELECT_REJECT)) return;
    // A local reference lets the callback capture the photo manager instead of this panel.
    PhotoManager& photos = _photo_manager;
    photos.when_settled([&photos, publish] {
        const std::string photo = photos.get_current_photo();
        if (!photo.empty()) publish({photo});
    });
}

}  // namespace orvanta
