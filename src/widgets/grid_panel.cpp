/*
 * Turns application events and mouse input into changes of the grid's photo list, checks and
 * scroll position, then asks for a repaint. set_photos() replaces the list, and
 * update_virtual_size() derives columns, rows and the cache's capacity from it and the client
 * size; scrolling and hit tests rely on those columns. Mouse points are mapped to unscrolled
 * pixels before GridGeometry is asked about them. Checks are kept by path, and the menu commands
 * that act on checked photos publish the list before clearing it.
 */
#include "widgets/grid_panel.h"

#include <algorithm>

#include <wx/menu.h>

#include "analysis/analysis_result.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"

namespace orvanta {

namespace {
// Starts past wxID_HIGHEST so that no id clashes with a stock wxWidgets id.
enum MenuId {
    ID_SELECT_ALL = wxID_HIGHEST + 1,
    ID_CLEAR_ALL,
    ID_SELECT_CHECKED,
    ID_REJECT_CHECKED,
    ID_REMOVE_FROM_ALBUM,
};
}  // namespace

GridPanel::GridPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                     const AnalysisFindings& findings, PhotoManager& photo_manager, Languages& languages, int thumbnail_size, int padding)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL),
      thumbnail_size(thumbnail_size),
      padding(padding),
      cell_size(thumbnail_size + padding),
      _app_config(app_config),
      _project_manager(project_manager),
      _findings(findings),
      _photo_manager(photo_manager),
      _languages(languages),
      _geometry(thumbnail_size, padding),
      _statuses(project_manager),
      // Workers only post: many finished loads in a row make one repaint.
      _loader(thumbnail_size, [this, alive = _life.watch()] {
          // Only the load that turns the flag from false to true posts; the others rely on the
          // repaint already queued.
          if (_repaint_posted.exchange(true)) return;
          post_to_ui(alive, [this] {
              // Lowered before the refresh, so that a load finishing from here on posts a repaint
              // of its own instead of being missed.
              _repaint_posted = false;
              Refresh(false);
          });
      }) {
    // wxAutoBufferedPaintDC in on_paint() needs this style; it also stops the system from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetScrollRate(SCROLL_RATE, SCROLL_RATE);
    bind_events();
}

GridPanel::~GridPanel() { teardown(); }

bool GridPanel::Destroy() {
    teardown();
    return wxScrolledWindow::Destroy();
}

void GridPanel::teardown() {
    // Idempotent: Destroy() runs it, and so does the destructor (a parent deletes its
    // children without calling their Destroy()).
    _loader.shutdown();
    // The handlers capture this, so they go before the window does.
    _subscriptions.clear();
}

void GridPanel::bind_events() {
    Bind(wxEVT_PAINT, &GridPanel::on_paint, this);
    Bind(wxEVT_SIZE, &GridPanel::on_size, this);
    Bind(wxEVT_LEFT_DOWN, &GridPanel::on_left_click, this);
    Bind(wxEVT_LEFT_DCLICK, &GridPanel::on_left_dclick, this);
    Bind(wxEVT_CONTEXT_MENU, &GridPanel::on_show_context_menu, this);

    _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) {
        // Marked stale before the repaint, which asks for the status of each cell it draws.
        _statuses.invalidate();
        Refresh(false);
    });
    _subscriptions += AppEventSubscriptions::photo_list_updated([this](const NoPayload&) { set_photos(); });
    _subscriptions += AppEventSubscriptions::photo_loaded([this](const NoPayload&) {
        if (!IsShown()) return;
        scroll_to_current();
        // Needed even when nothing scrolled: the ring around the current photo is drawn by the
        // paint, so it has to move from the old cell to the new one.
        Refresh(false);
    });
    // A loaded project, or a deleted album taking its photos out of the selection.
    _subscriptions += AppEventSubscriptions::ui_refresh([this](const NoPayload&) { _statuses.invalidate(); });
    _subscriptions += AppEventSubscriptions::album_list_updated([this](const NoPayload&) {
        _statuses.invalidate();
        Refresh(false);
    });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { on_theme_changed(); });
    _subscriptions += AppEventSubscriptions::task_event(
        [this](const EventDataPayload& payload) { on_task_event(payload.event, payload.data); });
}

// The order matters: the row count comes from the new _photos, and scroll_to_current() needs the
// new column count and virtual height. The checks are dropped because they belong to the list
// being replaced.
void GridPanel::set_photos() {
    _photos = _photo_manager.viewable_photos();
    _statuses.invalidate();
    selection_manager.clear();
    update_virtual_size();
    if (IsShown()) scroll_to_current();
    Refresh(false);
}

void GridPanel::scroll_to_current() {
    const int index = _photo_manager.current_index();
    // An index outside the shown list, as with an empty one, leaves the scroll position alone.
    if (index < 0 || index >= static_cast<int>(_photos.size())) return;
    const int top = _geometry.cell_origin(index, _cols).y;
    const int bottom = top + cell_size;
    const int view_top = GetViewStart().y * SCROLL_RATE;
    const int view_height = GetClientSize().y;
    if (top < view_top) {
        // Rounded down to a whole scroll unit, so the cell's top edge stays in view: a top of 515
        // gives unit 25, which is pixel 500. The -1 leaves the horizontal position as it is.
        Scroll(-1, top / SCROLL_RATE);
    } else if (bottom > view_top + view_height) {
        // Rounded up, so the bottom edge is not cut. With a bottom of 685 and a view 600 high, (85
        // + 19) / 20 gives unit 5, and the view ends at 700; rounding down would end it at 680.
        Scroll(-1, (bottom - view_height + SCROLL_RATE - 1) / SCROLL_RATE);
    }
}

// To be called whenever the photo list or the client size changes. With the default cell of 170
// and padding of 10, three rows give a height of 520. The virtual width equals the client width,
// so there is nothing to scroll sideways.
void GridPanel::update_virtual_size() {
    const wxSize client = GetClientSize();
    _cols = _geometry.columns_for_width(client.x);
    _rows = GridGeometry::rows_for(static_cast<int>(_photos.size()), _cols);
    // The cells are drawn shifted by half the padding: the other half below the
    // last row keeps its frame whole when the view is scrolled to the end.
    SetVirtualSize(client.x, _rows > 0 ? _rows * cell_size + padding : 0);
    SetScrollRate(SCROLL_RATE, SCROLL_RATE);
    // Comes after _cols is set, because cache_capacity() counts the visible cells with it.
    _loader.cache().set_capacity(cache_capacity());
}

std::size_t GridPanel::cache_capacity() const {
    const int visible = _geometry.max_visible_cells(GetClientSize().y, _cols);
    // The default capacity is a floor: 30 visible cells ask for 60 images, but a small window does
    // not shrink the cache below the default.
    return std::max<std::size_t>(ThumbnailCache::DEFAULT_CAPACITY, 2 * static_cast<std::size_t>(visible));
}

void GridPanel::on_size(wxSizeEvent& event) {
    update_virtual_size();
    Refresh(false);
    // Skipped so that the base class's own size handling still runs.
    event.Skip();
}

void GridPanel::on_theme_changed() { Refresh(false); }

// Adds the scroll offset first: with the view scrolled down by 100 pixels, a click at y = 50 is
// tested at y = 150.
std::optional<int> GridPanel::hit(wxPoint window_point) const {
    return _geometry.hit_test(CalcUnscrolledPosition(window_point), _cols, static_cast<int>(_photos.size()));
}

void GridPanel::on_left_click(wxMouseEvent& event) {
    const std::optional<int> index = hit(event.GetPosition());
    if (index && _geometry.in_check_box(CalcUnscrolledPosition(event.GetPosition()), *index, _cols)) {
        toggle_check(_photos[static_cast<std::size_t>(*index)]);
    }
    // Passed on whether or not a box was hit, because the default handling of a press gives the
    // window the focus.
    event.Skip();
}

void GridPanel::on_left_dclick(wxMouseEvent& event) {
    // Tests whether there is an index, not its value, so the first photo, index 0, opens too. The
    // payload carries the position in the shown list, not the path.
    if (const std::optional<int> index = hit(event.GetPosition())) AppEvents::grid_open_photo({*index});
    event.Skip();
}

// The handlers are bound to the menu itself, so they go away with it and nothing piles up on the
// grid when the menu is built again. The command is captured by value because the helper's
// parameters are gone by the time an item is chosen.
std::unique_ptr<wxMenu> GridPanel::build_context_menu() {
    auto menu = std::make_unique<wxMenu>();
    auto item = [&](int id, const char* key, void (GridPanel::*command)()) {
        menu->Append(id, wxString::FromUTF8(_languages.get_text(key)));
        menu->Bind(wxEVT_MENU, [this, command](wxCommandEvent&) { (this->*command)(); }, id);
    };
    item(ID_SELECT_ALL, "grid_select_all", &GridPanel::on_select_all);
    item(ID_CLEAR_ALL, "grid_clear_all", &GridPanel::on_clear_all);
    menu->AppendSeparator();
    item(ID_SELECT_CHECKED, "grid_select_selected", &GridPanel::on_select_checked);
    item(ID_REJECT_CHECKED, "grid_reject_selected", &GridPanel::on_reject_checked);
    menu->AppendSeparator();
    item(ID_REMOVE_FROM_ALBUM, "grid_remove_from_album", &GridPanel::on_remove_from_album);
    return menu;
}

void GridPanel::on_show_context_menu(wxContextMenuEvent& /*event*/) {
    // Built anew each time, so that it speaks the current language; shown at the pointer.
    std::unique_ptr<wxMenu> menu = build_context_menu();
    // Returns only once the menu is dismissed, so this scope can own the menu.
    PopupMenu(menu.get());
}

void GridPanel::on_select_all() {
    selection_manager.select_all(_photos);
    Refresh(false);
}

void GridPanel::toggle_check(const std::string& path) {
    selection_manager.toggle(path);
    Refresh(false);
}

void GridPanel::clear_checks() {
    selection_manager.clear();
    Refresh(false);
}

void GridPanel::on_clear_all() { clear_checks(); }

// The list is a copy taken before the checks are cleared, so clearing them afterwards does not
// change what was published.
void GridPanel::publish_checked_and_clear(void (*publish)(const PhotosPayload&)) {
    // Also with nothing checked: the subscribers ignore an empty list.
    publish({checked_photos()});
    clear_checks();
}

void GridPanel::on_select_checked() { publish_checked_and_clear(&AppEvents::edit_select_checked); }
void GridPanel::on_reject_checked() { publish_checked_and_clear(&AppEvents::edit_reject_checked); }
void GridPanel::on_remove_from_album() { publish_checked_and_clear(&AppEvents::grid_remove_checked_from_album); }

void GridPanel::on_task_event(const std::optional<std::string>& event, const std::optional<nlohmann::json>& data) {
    const auto result = AnalysisComplete::read({event, data});
    // Any task event that does not read as a finished analysis leaves the checks untouched.
    if (!result) return;
    // Adds to the checks already there; none is removed.
    selection_manager.select_all(result->marked);
    Refresh(false);
}

}  // namespace orvanta
