#pragma once
// The thumbnail grid: the photo list controller's viewable photos as square
// thumbnails with a status frame and a check box each, in a virtual scrolled
// window that draws only the rows in view and loads only their thumbnails.
//
// Owned by the single-photo view (its only child); lives until the main window
// closes. Holds references to the settings, the project document, the photo
// list controller and the translations, which outlive it. Everything here runs
// on the user-interface thread except the loads, which run on the
// ThumbnailLoader's workers and hand back nothing but a repaint request.
//
// Bitmaps are made on the user-interface thread from the loader's RGB images,
// once per thumbnail while it stays in view, so that a repaint only draws.
//
// The keys act on the photo list controller's current photo, so the grid rings
// that photo's thumbnail and scrolls it into view whenever it changes (every
// "photo.loaded") and when a new list arrives.
//
// Teardown (Destroy, or the destructor when the parent deletes it): the loader's
// shutting-down flag is raised, its pool is shut down (queued loads dropped,
// running ones waited for), then the window goes. A repaint posted by a load
// that finished earlier is dropped once the grid is gone.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "analysis/findings.h"
#include "events.h"
#include "utils/theme.h"
#include "utils/ui_thread.h"
#include "widgets/frame_drawing.h"
#include "widgets/grid_geometry.h"
#include "widgets/grid_selection_manager.h"
#include "widgets/photo_status_index.h"
#include "widgets/thumbnail_loader.h"

class wxMenu;

namespace orvanta {

class AppConfigManager;
class Languages;
class PhotoManager;
class AnalysisFindings;
class ProjectManager;

class GridPanel : public wxScrolledWindow {
public:
    // Pixels per scroll unit, both ways.
    static constexpr int SCROLL_RATE = 20;
    // The current photo's ring (widgets/frame_drawing.h).
    static constexpr int RING_BAND = FOCUS_RING_BAND;
    static constexpr int RING_LINE = FOCUS_RING_LINE;

    GridPanel(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
              const AnalysisFindings& findings, PhotoManager& photo_manager, Languages& languages, int thumbnail_size = GridGeometry::THUMBNAIL_SIZE,
              int padding = GridGeometry::PADDING);
    ~GridPanel() override;

    const int thumbnail_size;
    const int padding;
    const int cell_size;
    // The grid's shape, set by update_virtual_size(): at least one column.
    int cols() const { return _cols; }
    int rows() const { return _rows; }

    // The photos shown, in the photo list controller's order.
    const PhotoList& photos() const { return _photos; }

    // The checked photos, in no defined order.
    PhotoList checked_photos() const { return selection_manager.get_checked(); }
    bool is_checked(const std::string& path) const { return selection_manager.is_checked(path); }
    std::size_t checked_count() const { return selection_manager.size(); }
    // Checks the photo, or unchecks it when checked, as a click on its check box does.
    void toggle_check(const std::string& path);
    // Unchecks every photo and repaints.
    void clear_checks();

    // Takes the photo list controller's viewable photos, clears the checks and
    // repaints. The payload of "photo.list_updated" is not needed.
    void set_photos();
    void update_virtual_size();
    // Scrolls as little as needed for the current photo's whole cell to be in view.
    void scroll_to_current();
    void on_theme_changed();

    // The context menu's commands.
    void on_select_all();
    void on_clear_all();
    void on_select_checked();
    void on_reject_checked();
    void on_remove_from_album();
    // Checks the photos listed under "photos" of an "analysis_complete" event.
    void on_task_event(const std::optional<std::string>& event, const std::optional<nlohmann::json>& data);

    // The context menu in the current language; its items run the commands above.
    std::unique_ptr<wxMenu> build_context_menu();

    // Draws what is in view onto `dc`, which is prepared for the scroll offset.
    void paint(wxDC& dc);

    bool Destroy() override;

    ThumbnailLoader& loader() { return _loader; }
    // The cache's capacity for this window: room for every cell in view twice over.
    std::size_t cache_capacity() const;

private:
    struct ShownThumbnail {
        ThumbnailCache::Image source;
        wxBitmap bitmap;
    };

    void bind_events();
    void on_size(wxSizeEvent& event);
    void on_paint(wxPaintEvent& event);
    void on_left_click(wxMouseEvent& event);
    void on_left_dclick(wxMouseEvent& event);
    void on_show_context_menu(wxContextMenuEvent& event);
    // The photo under a point given in window coordinates.
    std::optional<int> hit(wxPoint window_point) const;
    void publish_checked_and_clear(void (*publish)(const PhotosPayload&));

    // The cell of the photo at `index` of the shown list.
    void draw_thumbnail(wxDC& dc, int index, const std::string& path);
    // The bitmap to draw for a photo: its thumbnail, or the placeholder while it loads.
    const wxBitmap& thumbnail_bitmap(const std::string& path);
    void make_placeholder();
    void teardown();

    int _cols = 1;
    int _rows = 0;
    GridSelectionManager selection_manager;
    AppConfigManager& _app_config;
    ProjectManager& _project_manager;
    const AnalysisFindings& _findings;
    PhotoManager& _photo_manager;
    Languages& _languages;
    GridGeometry _geometry;
    PhotoStatusIndex _statuses;
    PhotoList _photos;
    wxBitmap _placeholder;
    // Read again at every paint: a "system" theme follows the desktop.
    const ThemeSettings* _theme = nullptr;
    AnalysisLimits _limits;  // the settings' limits, read at each paint
    wxFont _check_font;
    std::unordered_map<std::string, ShownThumbnail> _shown;
    std::atomic<bool> _repaint_posted{false};
    LifeToken _life;
    ThumbnailLoader _loader;
    EventSubscriptions _subscriptions;
};

}  // namespace orvanta
