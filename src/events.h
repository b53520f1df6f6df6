#pragma once
// The application's publish-subscribe bus.
//
// Every topic has one constant in TOPICS, one publish operation in AppEvents and
// one subscribe operation of the same name in AppEventSubscriptions. Each topic
// carries a fixed payload record; a value the publisher did not give is an empty
// std::optional, so it can be told from one that was given.
//
// Delivery is synchronous, on the publishing thread, in subscription order. A
// topic published from inside a handler is delivered completely before the outer
// topic's remaining subscribers run. All publishing and subscribing happens on the
// user-interface thread; a worker hands a publication over with post_to_ui
// (utils/ui_thread.h), which keeps the order of posting.
//
// A subscription stays in force until it is withdrawn. Components keep their
// subscription ids in an EventSubscriptions member, which withdraws them when the
// component is destroyed, so no subscriber is called after its owner is gone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/state/ui_state.h"

namespace orvanta {

using PhotoList = std::vector<std::string>;
// The photos of a list for lookups; the views point into the list's strings.
using PhotoIndex = std::unordered_set<std::string_view>;

// ---- Payload records ------------------------------------------------------
struct NoPayload {};
struct PathPayload { std::optional<std::string> path; };
struct SourceDirPayload { std::optional<std::string> source_dir; };
struct DestDirPayload { std::optional<std::string> dest_dir; };
struct PhotosPayload { std::optional<PhotoList> photos; };
struct PhotoPathPayload { std::optional<std::string> photo_path; };
struct FilterPayload { std::optional<PhotoViewOptions> filter_type; };
struct GridPayload { std::optional<bool> is_grid; };
struct MouseControlPayload {
    std::optional<std::string> key;
    std::optional<bool> value;
};
struct NamePayload { std::optional<std::string> name; };
struct AlbumEditPayload {
    std::optional<std::string> name;
    std::optional<std::string> new_name;
};
struct AlbumPhotoPayload {
    std::optional<std::string> album_name;
    std::optional<std::string> photo_path;
};
struct IndexPayload { std::optional<int> index; };
// The loupe's keys: scale steps up (or down when negative), a pan in tenths of the pane.
struct StepPayload { std::optional<int> steps; };
struct PanPayload {
    std::optional<int> tenths_x;
    std::optional<int> tenths_y;
};
// The loupe's scale as shown ("1:1"); absent while the loupe is closed.
struct LoupePayload { std::optional<std::string> scale; };
struct LangPayload { std::optional<std::string> lang; };
struct ThemePayload { std::optional<std::string> theme; };
// "copy.event" and "task.event": what happened, and a mapping of named values.
struct EventDataPayload {
    std::optional<std::string> event;
    std::optional<nlohmann::json> data;
};
// The progress topics name the task they report on when it runs in the
// background and shows its progress inside the main window (the analysis);
// without a task they belong to the modal progress dialog (the folder scan, the
// recomputing of the photo list). Each shower reads only its own.
struct ShowProgressPayload {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::optional<std::string> task = std::nullopt;
    std::optional<std::size_t> total = std::nullopt;  // the number of items the task works through
};
// `value` is required: the only constructor takes it. `done` of `total` items
// lets a shower word the count in its own language.
struct UpdateProgressPayload {
    explicit UpdateProgressPayload(int v, std::optional<std::string> m = std::nullopt)
        : value(v), message(std::move(m)) {}
    int value;
    std::optional<std::string> message;
    std::optional<std::string> task;
    std::optional<std::size_t> done;
    std::optional<std::size_t> total;
};
struct HideProgressPayload { std::optional<std::string> task; };

// ---- Topic table ----------------------------------------------------------
// X(CONSTANT, "topic.string", operation, PayloadType)
#define ORVANTA_TOPICS(X)                                                          \
    X(FILE_NEW, "file.new", file_new, NoPayload)                                   \
    X(FILE_OPEN, "file.open", file_open, PathPayload)                              \
    X(FILE_SAVE, "file.save", file_save, NoPayload)                                \
    X(FILE_SAVE_AS, "file.save_as", file_save_as, NoPayload)                       \
    X(PROJECT_SET_SOURCE, "project.set_source", project_set_source, SourceDirPayload) \
    X(PROJECT_SET_DESTINATION, "project.set_destination", project_set_destination, \
      DestDirPayload)                                                              \
    X(PROJECT_PATHS_CHANGED, "project.paths_changed", project_paths_changed, NoPayload) \
    X(EDIT_COPY, "edit.copy", edit_copy, NoPayload)                                \
    X(EDIT_RESET, "edit.reset", edit_reset, NoPayload)                             \
    X(EDIT_SELECT_CHECKED, "edit.select_checked", edit_select_checked, PhotosPayload) \
    X(EDIT_REJECT_CHECKED, "edit.reject_checked", edit_reject_checked, PhotosPayload) \
    X(EDIT_CLEAN_MISSING, "edit.clean_missing", edit_clean_missing, NoPayload)     \
    X(EDIT_UNDO, "edit.undo", edit_undo, NoPayload)                                \
    X(EDIT_REDO, "edit.redo", edit_redo, NoPayload)                                \
    X(TOOLS_ANALYZE, "tools.analyze", tools_analyze, PhotosPayload)                \
    X(TOOLS_RESET_ANALYSIS, "tools.reset_analysis", tools_reset_analysis, NoPayload) \
    X(TOOLS_ANALYSIS_SETTINGS, "tools.analysis_settings", tools_analysis_settings, NoPayload) \
    X(TOOLS_WRITE_SIDECARS, "tools.write_sidecars", tools_write_sidecars, NoPayload) \
    X(PHOTO_SELECT, "photo.select", select_photo, PhotoPathPayload)                \
    X(PHOTO_REJECT, "photo.reject", reject_photo, PhotoPathPayload)                \
    X(PHOTO_NEXT, "photo.next", photo_next, NoPayload)                             \
    X(PHOTO_PREV, "photo.prev", photo_prev, NoPayload)                             \
    X(PHOTO_SKIP_FOLDER, "photo.skip_folder", photo_skip_folder, NoPayload)        \
    X(PHOTO_LOAD, "photo.load", load_photo, NoPayload)                             \
    X(PHOTO_LOADED, "photo.loaded", photo_loaded, NoPayload)                       \
    X(PHOTO_FILTER_CHANGED, "photo.filter_changed", photo_filter_changed, FilterPayload) \
    X(PHOTO_STATUS_CHANGED, "photo.status_changed", photo_status_changed, NoPayload) \
    X(PHOTO_LIST_UPDATED, "photo.list_updated", photo_list_updated, NoPayload)     \
    X(PHOTO_SELECT_REFUSED, "photo.select_refused", photo_select_refused, NoPayload) \
    X(VIEW_PREVIEW_SELECTED, "view.preview_selected", view_preview_selected, NoPayload) \
    X(VIEW_PREVIEW_REJECTED, "view.preview_rejected", view_preview_rejected, NoPayload) \
    X(VIEW_PREVIEW_PENDING, "view.preview_pending", view_preview_pending, NoPayload) \
    X(VIEW_PREVIEW_REVIEW, "view.preview_review", view_preview_review, NoPayload)  \
    X(VIEW_SHOW_ALL, "view.show_all", view_show_all, NoPayload)                    \
    X(VIEW_GRID_TOGGLE, "view.grid", view_grid_toggle, GridPayload)                \
    X(VIEW_LOUPE, "view.loupe", view_loupe, NoPayload)                            \
    X(VIEW_LOUPE_SCALE, "view.loupe_scale", view_loupe_scale, StepPayload)        \
    X(VIEW_LOUPE_PAN, "view.loupe_pan", view_loupe_pan, PanPayload)               \
    X(VIEW_LOUPE_CHANGED, "view.loupe_changed", view_loupe_changed, LoupePayload) \
    X(VIEW_COMPARE, "view.compare", view_compare, NoPayload)                        \
    X(VIEW_FACE_OVERLAY, "view.face_overlay", view_face_overlay, NoPayload)         \
    X(VIEW_MOUSE_CONTROL_TOGGLE, "mouse_controls.changed", view_mouse_control_toggle, \
      MouseControlPayload)                                                         \
    X(ALBUM_ADD, "album.add", album_add, NamePayload)                              \
    X(ALBUM_EDIT, "album.edit", album_edit, AlbumEditPayload)                      \
    X(ALBUM_DELETE, "album.delete", album_delete, NamePayload)                     \
    X(ALBUM_SET_ACTIVE, "album.set_active", album_set_active, NamePayload)         \
    X(ALBUM_REMOVE_PHOTO, "album.remove_photo", album_remove_photo, AlbumPhotoPayload) \
    X(GRID_REMOVE_CHECKED_FROM_ALBUM, "grid.remove_checked", grid_remove_checked_from_album, \
      PhotosPayload)                                                               \
    X(ALBUM_LIST_UPDATED, "album.list_updated", album_list_updated, NoPayload)     \
    X(GRID_OPEN_PHOTO, "grid.open.photo", grid_open_photo, IndexPayload)           \
    X(HELP_SHOW_SHORTCUTS, "help.show_shortcuts", help_show_shortcuts, NoPayload)  \
    X(HELP_SHOW_ABOUT, "help.show_about", help_show_about, NoPayload)              \
    X(UI_REFRESH, "ui.refresh", ui_refresh, NoPayload)                             \
    X(LANGUAGE_CHANGED, "language.changed", language_changed, LangPayload)         \
    X(THEME_CHANGED, "theme.changed", theme_changed, ThemePayload)                 \
    X(COPY_EVENT, "copy.event", copy_event, EventDataPayload)                      \
    X(SHOW_PROGRESS, "show.progress", show_progress, ShowProgressPayload)          \
    X(UPDATE_PROGRESS, "update.progress", update_progress, UpdateProgressPayload)  \
    X(HIDE_PROGRESS, "hide.progress", hide_progress, HideProgressPayload)          \
    X(CANCEL_TASK, "cancel.task", cancel_task, NoPayload)                          \
    X(TASK_EVENT, "task.event", task_event, EventDataPayload)

namespace TOPICS {
#define ORVANTA_TOPIC_CONSTANT(CONST, STR, OP, PAYLOAD) inline constexpr const char* CONST = STR;
ORVANTA_TOPICS(ORVANTA_TOPIC_CONSTANT)
#undef ORVANTA_TOPIC_CONSTANT
// Declared only: nothing publishes or subscribes it.
inline constexpr const char* PROJECT_LOADED = "project.loaded";
}  // namespace TOPICS

// Every topic string, in table order (project.loaded in its place after
// project.set_destination).
const std::vector<std::string>& all_topic_strings();

// ---- The bus itself ---------------------------------------------------------
using SubscriptionId = std::uint64_t;

// A subscription as made: its id and its topic.
struct Subscription {
    SubscriptionId id = 0;
    std::string topic;
};

class EventBus {
public:
    using RawHandler = std::function<void(const void*)>;

    // The process-wide bus. Used on the user-interface thread only.
    static EventBus& instance();

    SubscriptionId subscribe(const std::string& topic, RawHandler handler);
    void unsubscribe(SubscriptionId id, const std::string& topic);
    void publish(const std::string& topic, const void* payload);
    std::size_t subscriber_count(const std::string& topic) const;
    // Drops every subscription; for tests that build components afresh.
    void clear();

private:
    struct Subscriber {
        SubscriptionId id;
        std::shared_ptr<RawHandler> handler;
        // Cleared on withdrawal. A delivery in progress works on a snapshot of the
        // list and checks it, so a subscriber withdrawn meanwhile is not called.
        std::shared_ptr<bool> active;
    };
    std::unordered_map<std::string, std::vector<Subscriber>> _subscribers;
    SubscriptionId _next_id = 1;
};

// ---- Publish operations -----------------------------------------------------
struct AppEvents {
    static void file_new(const NoPayload& payload = {});
    static void file_open(const PathPayload& payload = {});
    static void file_save(const NoPayload& payload = {});
    static void file_save_as(const NoPayload& payload = {});
    static void project_set_source(const SourceDirPayload& payload = {});
    static void project_set_destination(const DestDirPayload& payload = {});
    static void project_paths_changed(const NoPayload& payload = {});
    static void edit_copy(const NoPayload& payload = {});
    static void edit_reset(const NoPayload& payload = {});
    static void edit_select_checked(const PhotosPayload& payload = {});
    static void edit_reject_checked(const PhotosPayload& payload = {});
    static void edit_clean_missing(const NoPayload& payload = {});
    static void edit_undo(const NoPayload& payload = {});
    static void edit_redo(const NoPayload& payload = {});
    static void tools_analyze(const PhotosPayload& payload = {});
    static void tools_reset_analysis(const NoPayload& payload = {});
    // Asks the main window for the analysis settings dialog.
    static void tools_analysis_settings(const NoPayload& payload = {});
    // Asks the main window to write the decisions to sidecars beside the originals.
    static void tools_write_sidecars(const NoPayload& payload = {});
    static void select_photo(const PhotoPathPayload& payload = {});
    static void reject_photo(const PhotoPathPayload& payload = {});
    static void photo_next(const NoPayload& payload = {});
    static void photo_prev(const NoPayload& payload = {});
    static void photo_skip_folder(const NoPayload& payload = {});
    static void load_photo(const NoPayload& payload = {});
    static void photo_loaded(const NoPayload& payload = {});
    static void photo_filter_changed(const FilterPayload& payload = {});
    static void photo_status_changed(const NoPayload& payload = {});
    static void photo_list_updated(const NoPayload& payload = {});
    // A select found no album to go into: the active album names none.
    static void photo_select_refused(const NoPayload& payload = {});
    static void view_preview_selected(const NoPayload& payload = {});
    static void view_preview_rejected(const NoPayload& payload = {});
    static void view_preview_pending(const NoPayload& payload = {});
    static void view_preview_review(const NoPayload& payload = {});
    static void view_show_all(const NoPayload& payload = {});
    static void view_grid_toggle(const GridPayload& payload = {});
    // The loupe: open or close it, step its scale, pan it; and what it now shows.
    static void view_loupe(const NoPayload& payload = {});
    static void view_loupe_scale(const StepPayload& payload = {});
    static void view_loupe_pan(const PanPayload& payload = {});
    static void view_loupe_changed(const LoupePayload& payload = {});
    // Compare: open it (the current photo and the next, or the grid's checked
    // photos) or close it.
    static void view_compare(const NoPayload& payload = {});
    // The analysis overlay of the single view: show it or hide it.
    static void view_face_overlay(const NoPayload& payload = {});
    static void view_mouse_control_toggle(const MouseControlPayload& payload = {});
    static void album_add(const NamePayload& payload = {});
    static void album_edit(const AlbumEditPayload& payload = {});
    static void album_delete(const NamePayload& payload = {});
    static void album_set_active(const NamePayload& payload = {});
    static void album_remove_photo(const AlbumPhotoPayload& payload = {});
    static void grid_remove_checked_from_album(const PhotosPayload& payload = {});
    static void album_list_updated(const NoPayload& payload = {});
    static void grid_open_photo(const IndexPayload& payload = {});
    static void help_show_shortcuts(const NoPayload& payload = {});
    static void help_show_about(const NoPayload& payload = {});
    static void ui_refresh(const NoPayload& payload = {});
    static void language_changed(const LangPayload& payload = {});
    static void theme_changed(const ThemePayload& payload = {});
    static void copy_event(const EventDataPayload& payload = {});
    static void show_progress(const ShowProgressPayload& payload = {});
    static void update_progress(const UpdateProgressPayload& payload);
    static void hide_progress(const HideProgressPayload& payload = {});
    static void cancel_task(const NoPayload& payload = {});
    static void task_event(const EventDataPayload& payload = {});
};

// ---- Subscribe operations ---------------------------------------------------
struct AppEventSubscriptions {
#define ORVANTA_SUBSCRIBE_DECL(CONST, STR, OP, PAYLOAD) \
    static Subscription OP(std::function<void(const PAYLOAD&)> handler);
    ORVANTA_TOPICS(ORVANTA_SUBSCRIBE_DECL)
#undef ORVANTA_SUBSCRIBE_DECL
    static void unsubscribe(SubscriptionId id, const std::string& topic);
};

// Owns a component's subscriptions and withdraws them when it is destroyed.
class EventSubscriptions {
public:
    EventSubscriptions() = default;
    EventSubscriptions(const EventSubscriptions&) = delete;
    EventSubscriptions& operator=(const EventSubscriptions&) = delete;
    ~EventSubscriptions();

    // Records a subscription made with AppEventSubscriptions.
    EventSubscriptions& operator+=(Subscription subscription);
    void clear();

private:
    std::vector<Subscription> _subscriptions;
};

}  // namespace orvanta
