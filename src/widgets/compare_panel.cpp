/*
 * Shows the photos of a CompareSet in panes and turns keys and mouse events into changes of that
 * set or of one shared loupe view. A change of photos goes through the functions of compare_set,
 * then _want_photos asks the two decode caches for what the panes need. A finished decode only
 * triggers a repaint, and painting uses whatever the caches hold by then. The pictures and fitted
 * bitmaps are indexed by pane, so open() sizes them before anything else reads them. Every loupe
 * change starts from the view as carried to one pane and stores the result for all.
 */
#include "widgets/compare_panel.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <wx/dcbuffer.h>

#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "widgets/frame_drawing.h"
#include "widgets/photo_view_geometry.h"

namespace orvanta {

namespace {

// Around each pane: the ring when it is active, the background otherwise.
constexpr int RING_WIDTH = 2 * FOCUS_RING_LINE + FOCUS_RING_BAND;

}  // namespace

// The preview cache has one place more than there can be panes, for the photo that the next step
// forward would bring in. Both callbacks ignore what they are given, since the repaint looks the
// photo up in the cache.
ComparePanel::ComparePanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                           PhotoManager& photo_manager)
    : wxWindow(parent, wxID_ANY),
      _app_config(app_config),
      _photo_manager(photo_manager),
      _statuses(project_manager),
      _previews(load_and_scale_image, MAX_COMPARED + 1, [this](const std::string&, const wxBitmap&) { Refresh(false); }),
      _full(full_photo_work(), MAX_COMPARED,
            [this](const std::string&, const std::shared_ptr<const FullImage>&) { Refresh(false); },
            FULL_PHOTO_WORKERS) {
    // Painting is left wholly to the paint handler, as the buffered DC needs; paint() therefore
    // clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Hide();
    _bind_events();
    // _theme is null until this call, and painting a pane dereferences it.
    apply_theme();
}

void ComparePanel::_bind_events() {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxBufferedPaintDC dc(this);
        paint(dc);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Pane rectangles are worked out from the client size whenever they are asked for, so a
        // resize needs only a repaint.
        Refresh(false);
        event.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, &ComparePanel::_on_left_down, this);
    Bind(wxEVT_MIDDLE_DOWN, &ComparePanel::_on_middle_down, this);
    Bind(wxEVT_MOTION, &ComparePanel::_on_motion, this);
    Bind(wxEVT_LEFT_UP, &ComparePanel::_on_left_up, this);
    Bind(wxEVT_MOUSEWHEEL, &ComparePanel::_on_wheel, this);
    // wxWidgets expects a window that captures the mouse to handle this event. The capture is
    // already gone here, so only the drag is ended.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { _drag_from.reset(); });
    auto restatus = [this](const NoPayload&) {
        // Invalidated before the repaint, which asks for each pane's colour again.
        _statuses.invalidate();
        Refresh(false);
    };
    _subscriptions += AppEventSubscriptions::photo_status_changed(restatus);
    _subscriptions += AppEventSubscriptions::ui_refresh(restatus);
    _subscriptions += AppEventSubscriptions::album_list_updated(restatus);
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
}

void ComparePanel::open(CompareSet set) {
    _set = std::move(set);
    _view.reset();
    // One entry per pane, made before _want_photos() fills them by index.
    _pictures.assign(_set->photos.size(), LoupePicture{});
    _fitted.assign(_set->photos.size(), ScaledBitmap{});
    _statuses.invalidate();
    Show();
    GetParent()->Layout();
    _want_photos();
    SetFocus();
    Refresh(false);
}

void ComparePanel::close() {
    if (!_set) return;
    // Noted before the view is reset, so that the event below goes out only if a loupe was really
    // open.
    const bool had_loupe = _view.has_value();
    _set.reset();
    _view.reset();
    _drag_from.reset();
    // wxWidgets asserts when a window releases a mouse it has not captured.
    if (HasCapture()) ReleaseMouse();
    _pictures.clear();
    _fitted.clear();
    _previews.retain({});
    _previews.clear();
    _full.retain({});
    _full.clear();
    Hide();
    // Published last, when is_open() is already false for a listener that asks.
    if (had_loupe) AppEvents::view_loupe_changed({});
}

bool ComparePanel::takes(const std::string& action) const {
    static const std::vector<std::string> OWN = {"action_select_photo", "action_reject_photo", "action_next_photo",
                                                 "action_prev_photo",   "action_compare_switch", "action_compare_close"};
    return is_open() && std::find(OWN.begin(), OWN.end(), action) != OWN.end();
}

// Call takes() first: the other actions do nothing without a set, but the close action publishes
// its topic regardless.
void ComparePanel::take(const std::string& action) {
    if (action == "action_select_photo") decide_active(&AppEvents::select_photo);
    if (action == "action_reject_photo") decide_active(&AppEvents::reject_photo);
    if (action == "action_next_photo") replace_inactive(1);
    if (action == "action_prev_photo") replace_inactive(-1);
    if (action == "action_compare_switch") activate_next();
    // Closing goes through the same topic as the key that opened it, so that the
    // view behind it comes back.
    if (action == "action_compare_close") AppEvents::view_compare();
}

// Which pane is active affects neither the photos on show nor the one that comes next, so no
// decodes are requested.
void ComparePanel::activate_next() {
    if (!_set) return;
    _set = with_next_active(*_set);
    Refresh(false);
}

void ComparePanel::activate(std::size_t pane) {
    if (!_set) return;
    _set = with_active(*_set, pane);
    Refresh(false);
}

void ComparePanel::replace_inactive(int step) {
    if (!_set) return;
    const CompareSet replaced = with_inactive_replaced(*_set, _photo_manager.viewable_photos(), step);
    // At the end of the list the set comes back equal, and there is nothing to decode or repaint.
    if (replaced == *_set) return;
    _set = replaced;
    _want_photos();
    Refresh(false);
}

// Only publishes the active photo's path. The strip changes colour when a status event comes back
// and invalidates _statuses.
void ComparePanel::decide_active(void (*publish)(const PhotoPathPayload&)) {
    if (_set) publish({_set->photos[_set->active]});
}

// Has to run after each change of the photos and after the loupe opens. It may run before any
// decode is ready; _paint_pane hands over the bitmaps that come later.
void ComparePanel::_want_photos() {
    if (!_set) return;
    std::vector<std::string> previews = _set->photos;
    // Only the forward step is prepared. Four panes and this photo make five, the capacity of
    // _previews.
    if (const auto next = next_to_compare(*_set, _photo_manager.viewable_photos())) previews.push_back(*next);
    _previews.retain(previews);
    for (const std::string& photo : previews) _previews.decode(photo);
    for (std::size_t i = 0; i < _set->photos.size(); ++i) {
        // Compared before set() gives the picture its new path; afterwards the change could not be
        // seen and the old photo's scaled bitmap would stay.
        if (_pictures[i].path() != _set->photos[i]) _fitted[i].forget();
        _pictures[i].set(_set->photos[i], _preview(i) ? *_preview(i) : wxBitmap());
    }
    // Full decodes are wanted only under the loupe.
    if (!_view) return;
    _full.retain(_set->photos);
    for (const std::string& photo : _set->photos) _full.decode(photo);
}

// Null when nothing is compared, when the pane is out of range and while the cache has no bitmap
// for the photo.
const wxBitmap* ComparePanel::_preview(std::size_t pane) const {
    return _set && pane < _set->photos.size() ? _previews.find(_set->photos[pane]) : nullptr;
}

bool ComparePanel::has_preview(std::size_t pane) const { return _preview(pane) != nullptr; }

// The cache keeps the shared pointer and the caller gets a plain one without ownership, to be used
// at once and not stored. A cached null pointer reads the same as a photo not decoded yet.
const FullImage* ComparePanel::_full_image(std::size_t pane) const {
    const auto* kept = _set && pane < _set->photos.size() ? _full.find(_set->photos[pane]) : nullptr;
    return kept ? kept->get() : nullptr;
}

bool ComparePanel::has_full_resolution(std::size_t pane) const { return _full_image(pane) != nullptr; }

wxRect ComparePanel::pane_rect(std::size_t pane) const {
    const std::vector<wxRect> rects =
        compare_pane_rects(GetClientSize(), _set ? _set->photos.size() : 0, GAP);
    return pane < rects.size() ? rects[pane] : wxRect();
}

// The ring takes 2 * 2 + 5 = 9 pixels on each side, then the caption its 28: a pane of 400 by 300
// leaves 382 by 254 for the photo. A very low pane gives height 0, not a negative one.
wxRect ComparePanel::photo_rect(std::size_t pane) const {
    wxRect area = pane_rect(pane);
    area.Deflate(RING_WIDTH);
    area.height = std::max(0, area.height - CAPTION_HEIGHT);
    return area;
}

// The ring and the name strip count as part of the pane; the gap between panes belongs to none.
std::optional<std::size_t> ComparePanel::_pane_at(wxPoint point) const {
    if (!_set) return std::nullopt;
    for (std::size_t i = 0; i < _set->photos.size(); ++i) {
        if (pane_rect(i).Contains(point)) return i;
    }
    return std::nullopt;
}

// --- the loupe ------------------------------------------------------------------------------

std::optional<LoupeView> ComparePanel::loupe_view(std::size_t pane) {
    if (!_view || !_set || pane >= _pictures.size()) return std::nullopt;
    // The size may still be unknown, and then this pane has no view although the loupe is open.
    const auto size = _pictures[pane].size();
    if (!size) return std::nullopt;
    return carried_to(*_view, *size, photo_rect(pane).GetSize());
}

// For changes that can alter the scale, opening and closing included. Panning keeps the scale and
// only repaints.
void ComparePanel::_changed() {
    AppEvents::view_loupe_changed({shown_scale(_view)});
    Refresh(false);
}

void ComparePanel::toggle_loupe() {
    if (!_set) return;
    if (_view) {
        _view.reset();
        _full.retain({});
        _full.clear();
        for (LoupePicture& picture : _pictures) picture.forget_shrunk();
    } else {
        const auto size = _pictures[_set->active].size();
        // Without a size the loupe stays closed and no event is published.
        if (!size) return;
        _view = open_loupe_centred(*size, photo_rect(_set->active).GetSize());
        // Comes after _view is set, because full decodes are requested only when there is a view.
        _want_photos();
    }
    _changed();
}

void ComparePanel::step_loupe_scale(int steps) {
    // Without a set the 0 is a mere placeholder: loupe_view() returns nothing, so the block that
    // reads _set is skipped.
    if (const auto view = loupe_view(_set ? _set->active : 0)) {
        _view = zoomed(*view, photo_rect(_set->active).GetSize(), steps);
        _changed();
    }
}

void ComparePanel::pan_loupe(int tenths_x, int tenths_y) {
    if (const auto view = loupe_view(_set ? _set->active : 0)) {
        const wxSize area = photo_rect(_set->active).GetSize();
        _view = panned(*view, area, tenths_drag(area, tenths_x, tenths_y));
        Refresh(false);
    }
}

// --- the mouse ------------------------------------------------------------------------------

void ComparePanel::_on_left_down(wxMouseEvent& event) {
    // Skipping lets the default handling go on, which gives the window the focus on a click.
    event.Skip();
    const auto pane = _pane_at(event.GetPosition());
    if (!pane) return;
    // Activated before the drag starts, because _on_motion pans the view of the active pane.
    activate(*pane);
    if (_view) {
        _drag_from = event.GetPosition();
        // With the capture, motion and the button's release still arrive when the pointer leaves
        // the window.
        if (!HasCapture()) CaptureMouse();
    }
}

void ComparePanel::_on_middle_down(wxMouseEvent& event) {
    event.Skip();
    const auto pane = _pane_at(event.GetPosition());
    // An open loupe closes on a middle click anywhere, even in a gap; opening one needs a pane.
    if (!pane || _view) {
        if (_view) toggle_loupe();
        return;
    }
    const wxRect area = photo_rect(*pane);
    const wxBitmap* preview = _preview(*pane);
    const auto size = _pictures[*pane].size();
    // The same placement as in _paint_pane, so that the loupe opens on the spot seen under the
    // pointer.
    const auto fitted = preview ? place_photo(preview->GetSize(), 1.0, area.GetSize()) : std::nullopt;
    if (!size || !fitted) return;
    activate(*pane);
    _view = open_loupe_at(*size, area.GetSize(), *fitted, event.GetPosition() - area.GetPosition());
    _want_photos();
    _changed();
}

void ComparePanel::_on_motion(wxMouseEvent& event) {
    event.Skip();
    // The button is checked too, so that a drag whose release never arrived does not go on.
    if (!_drag_from || !_view || !_set || !event.LeftIsDown()) return;
    const wxPoint at = event.GetPosition();
    if (const auto view = loupe_view(_set->active)) {
        _view = panned(*view, photo_rect(_set->active).GetSize(), at - *_drag_from);
    }
    // Each event pans by the distance since the last one: from x 100 to 110 and on to 115 gives
    // 10, then 5.
    _drag_from = at;
    Refresh(false);
}

void ComparePanel::_on_left_up(wxMouseEvent& event) {
    event.Skip();
    _drag_from.reset();
    if (HasCapture()) ReleaseMouse();
}

void ComparePanel::_on_wheel(wxMouseEvent& event) {
    event.Skip();
    const auto pane = _pane_at(event.GetPosition());
    if (!pane || !event.ControlDown() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
    if (const auto view = loupe_view(*pane)) {
        const wxRect area = photo_rect(*pane);
        // One step per event however far the wheel turned, about the pointer's position within the
        // pane. The result becomes the view of all panes, while the active pane stays as it was.
        _view = zoomed(*view, area.GetSize(), event.GetWheelRotation() > 0 ? 1 : -1,
                       event.GetPosition() - area.GetPosition());
        _changed();
    }
}

// --- painting -------------------------------------------------------------------------------

void ComparePanel::apply_theme() {
    _theme = &get_theme_settings(_app_config.theme());
    // Qualified because the member of the same name hides the free function.
    orvanta::apply_theme(this, _app_config.theme());
    Refresh(false);
}

void ComparePanel::paint(wxDC& dc) {
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!_set) return;
    for (std::size_t i = 0; i < _set->photos.size(); ++i) _paint_pane(dc, i);
}

void ComparePanel::_paint_pane(wxDC& dc, std::size_t pane) {
    const wxRect whole = pane_rect(pane);
    const wxRect area = photo_rect(pane);
    const std::string& photo = _set->photos[pane];
    if (const wxBitmap* preview = _preview(pane)) {
        // The preview may have arrived after _want_photos() set an empty bitmap. This comes before
        // loupe_view(), which needs the picture's size.
        _pictures[pane].set(photo, *preview);
        if (const auto view = loupe_view(pane)) {
            _pictures[pane].paint(dc, *view, area, _full_image(pane));
        } else if (const auto placed = place_photo(preview->GetSize(), 1.0, area.GetSize())) {
            dc.DrawBitmap(_fitted[pane].of(*preview, placed->size), area.GetPosition() + placed->position);
        }
    }
    // The name on a strip in the status colour, under the photo.
    const wxRect strip(area.x, area.GetBottom() + 1, area.width, CAPTION_HEIGHT);
    const char* status = _statuses.colour_key(photo);
    // The status is a C string, so the string_view makes this compare text and not pointers. "bg"
    // stands for the button colours here; any other key is looked up in the theme as it is.
    const wxColour fill = std::string_view(status) == "bg" ? _theme->at("btn_bg") : _theme->at(status);
    dc.SetBrush(wxBrush(fill));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(strip);
    dc.SetFont(GetFont());
    dc.SetTextForeground(std::string_view(status) == "bg" ? _theme->at("btn_fg") : readable_text_colour(fill));
    const wxString name = wxString::FromUTF8(std::filesystem::path(photo).filename().string());
    const wxSize extent = dc.GetTextExtent(name);
    {
        // The clipping ends with this block, so that the ring below is not cut to the strip.
        wxDCClipper clip(dc, strip);
        // A name wider than the strip starts 6 pixels in and loses its end: 400 in 382 would
        // centre at -9.
        dc.DrawText(name, strip.x + std::max(6, (strip.width - extent.x) / 2),
                    strip.y + (strip.height - extent.y) / 2);
    }
    if (pane == _set->active) draw_focus_ring(dc, whole, *_theme);
}

}  // namespace orvanta
