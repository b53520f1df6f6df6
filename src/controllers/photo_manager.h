#pragma once
// The photo list controller: which photos exist below the source folder, which of
// them the view filter shows, which one is in front of the user, and that photo
// decoded for the single view.
//
// Owned by the main window, built right after the project document and before any
// view, so its handlers of a topic run before the views' handlers. It keeps
// references to the project document, the view state and the dialog service, which
// outlive it. Views read its lists, position and bitmap through the accessors and
// change them only through topics or the operations below (the main window opens
// a grid cell with open_photo()).
//
// Threads: every operation and every field belongs to the user-interface thread.
// The folder scan and the recompute of the shown list each run on a short-lived
// thread on copied data; photos are decoded on a small pool of this controller.
// Results come back through post_to_ui and are applied only if no later request of
// the same kind came in between (scans, recomputes and photo loads each have their
// own request number). Nothing posted arrives after the controller is destroyed.
// Destruction stops a running scan early and waits for the background steps still
// running (a recompute, one decode per worker), so that none of them outlives the
// program's objects; the waits are short and bounded.
//
// While a scan or a recompute is under way the shown list is about to change:
// work that depends on it can wait with when_settled(). A step made meanwhile
// (next_photo, prev_photo) is kept by photo, not by number: when the new list
// arrives, the photo stepped to stays current if the new list holds it. So after
// a decision in a filtered view, when the decided photo leaves the list, the
// photo that took its place is the current one (no second step); a decision that
// keeps the photo in place moves on one photo, as under ALL. A filter chosen
// meanwhile ("photo.filter_changed") is recomputed once the pending list has
// landed, so that its position rules start from the photo the user sees.
//
// A project reopened where it was left asks, with resume_at(), for the position
// it was saved at; that position is taken once the scan's list has arrived.
//
// A scan can be cancelled ("cancel.task", the abort button of its progress
// dialog): its thread stops at the next directory entry, its result is dropped,
// and the photo list stays as it was before the scan.
//
// Beyond a plain load of the current photo, the next and the previous viewable
// photo are decoded in the background once the current one is shown, and at most
// MAX_DECODED_PHOTOS decoded photos are kept, so that stepping to a neighbour
// publishes "photo.loaded" at once, without a new decode.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "controllers/decoded_photos.h"
#include "events.h"
#include "imaging/raw_pairs.h"
#include "model/state/ui_state.h"
#include "utils/background_threads.h"
#include "utils/ui_thread.h"

namespace orvanta {

class DialogService;
class ProjectManager;

class PhotoManager {
public:
    // Subscribes its handlers at once. `decoder` turns a photo into the single
    // view's image on a worker thread; it must be safe to call from several threads.
    PhotoManager(ProjectManager& project_manager, UIState& ui_state, DialogService& dialogs,
                 PhotoDecoder decoder = load_and_scale_image);
    ~PhotoManager();
    PhotoManager(const PhotoManager&) = delete;
    PhotoManager& operator=(const PhotoManager&) = delete;

    // Every photo of the last scan, in code-point order of the whole path. Set
    // only by the scan, together with its index.
    const PhotoList& all_photos() const { return _all_photos; }
    int n_photos() const { return static_cast<int>(_all_photos.size()); }
    // The RAW shot with a photo of all_photos (a RAW+JPEG pair), or null. Set by
    // the scan together with all_photos; empty while pairing is off.
    const std::string* raw_partner(const std::string& photo) const;
    const RawPartners& raw_partners() const { return _raw_partners; }
    // Whether the next scans fold a RAW into the JPEG or HEIC of its stem (the
    // setting "pair_raw_with_jpeg"); on unless told otherwise. Applies from the
    // next scan on, and to Clean Missing at once.
    void set_pair_raw_with_jpeg(bool on) { _pair_raw_with_jpeg = on; }
    bool pair_raw_with_jpeg() const { return _pair_raw_with_jpeg; }
    // Whether a scan for a project without decisions reads the XMP of the photos
    // (their sidecars, else their own; on the scan's thread) and starts a photo
    // rated -1 there rejected, as no unsaved work (the setting
    // "read_sidecar_rejections"); on unless told otherwise.
    void set_read_sidecar_rejections(bool on) { _read_sidecar_rejections = on; }
    // all_photos for lookups.
    const PhotoIndex& all_photos_index() const { return _all_photos_index; }
    // The photos the view filter shows, in the order of their source list.
    const PhotoList& viewable_photos() const { return _viewable_photos; }
    int n_viewable_photos() const { return static_cast<int>(_viewable_photos.size()); }
    // Position of the current photo in viewable_photos; -1 when there is none.
    int current_index() const { return _current_index; }
    // The current photo scaled to fit SINGLE_VIEW_SIZE; empty (not IsOk()) when
    // there is no current photo or it could not be decoded.
    const wxBitmap& photo_bitmap() const { return _photo_bitmap; }

    // The photo path at current_index, or an empty string when there is none.
    std::string get_current_photo() const;
    // The size of photo_bitmap (the scaled photo), or (0, 0) when it is empty.
    wxSize current_photo_size() const;

    // With a folder: scans it in the background under the progress indication.
    // Without one (empty or absent): empties the photo list and recomputes the view.
    void load_photos(const std::optional<std::string>& source_dir = std::nullopt);
    // Takes a scan's list, with its RAW+JPEG pairs, and recomputes the view.
    // `rejected_by_sidecars` start rejected while the project has no decision.
    void on_photos_found(PhotoList found, RawPartners partners = {}, const PhotoList& rejected_by_sidecars = {});
    // Stops the scan under way, if any, and keeps the photo list as it was.
    void cancel_scan();
    // While a scan is under way: once its list is shown, the current photo is the
    // one at `index`, clamped to the list (past the end the last photo, below 0
    // the first). Without a scan under way, nothing. A later load_photos() forgets it.
    void resume_at(std::int64_t index);
    // The position to store as the project's "last_index": current_index, or the
    // position still waiting for its scan, so that a save meanwhile keeps it.
    std::int64_t position_to_save() const;

    // Called on the scan thread before each directory entry is looked at, with
    // a test of whether the scan has been told to stop. Lets tests make a scan
    // as slow as a network folder; set before the scan starts.
    using ScanHook = std::function<void(const std::function<bool()>& stopping)>;
    void set_scan_hook(ScanHook hook) { _scan_hook = std::move(hook); }
    // Background threads of this controller still running.
    std::size_t background_work() const { return _background.running(); }
    // Stores `filter_type` as the view filter when given, then recomputes the shown
    // list in the background under the filter in force.
    void update_viewable_photos(std::optional<PhotoViewOptions> filter_type = std::nullopt);
    // Takes a recompute's list, fixes current_index, publishes "photo.list_updated",
    // loads the current photo and publishes "hide.progress".
    void on_viewable_photos_updated(PhotoList shown);
    // Recomputes the shown list unless the filter is ALL.
    void on_photo_status_changed();

    // Whether no scan and no recompute is pending, so that viewable_photos and
    // current_index are what the user will see.
    bool is_settled() const { return !_scan_pending && !_recompute_pending; }
    // Runs `action` now when settled and nothing waits before it; otherwise after
    // the latest result has been applied, in the order asked. An action that
    // starts another recompute holds the ones after it back again.
    void when_settled(std::function<void()> action);
    // Stores the grid flag (false when absent) and publishes "photo.list_updated".
    void on_grid_toggle(std::optional<bool> is_grid);

    // Loads the current photo: from the decoded photos at once when it is there,
    // otherwise in the background. Without a current photo, clears photo_bitmap and
    // publishes "photo.loaded" at once. Every call supersedes earlier loads.
    void load_photo();
    // Applies a load's result unless a later load was requested since `request_id`.
    void on_photo_loaded(const wxBitmap& bitmap, const std::string& path, int request_id);
    // The number of the latest load request, whose result on_photo_loaded applies.
    // Lets a test hand the views a bitmap of its own as the loaded photo.
    int latest_load_request() const;

    // One step forward or back in viewable_photos (no wrap-around), then load_photo().
    void next_photo();
    void prev_photo();
    // Moves to the first viewable photo after the current one that lies in another
    // folder (relative to the source folder) and loads it; nothing in the last folder.
    // A move is recorded in the undo history.
    void skip_folder();
    // Once the shown list is settled, makes `photo` the current photo and loads
    // it; nothing when the shown list does not hold it.
    void show_photo(const std::string& photo);
    // Makes the photo at `index` of viewable_photos the current photo and loads it
    // at once (a grid cell was opened). The index is taken as given: one outside
    // the list leaves no current photo, and load_photo() clears the bitmap.
    void open_photo(int index);

    // Removes from the project the photos the last scan did not find, tells the
    // user what happened, and scans again when anything was removed. While
    // pairing is on, a JPEG or HEIC whose RAW is still beside it is not missing.
    // The removal is recorded in the undo history.
    void clean_missing_photos();

    // How many decoded photos are kept right now (never above MAX_DECODED_PHOTOS).
    std::size_t decoded_photo_count() const { return _decoded.size(); }
    static constexpr std::size_t MAX_DECODED_PHOTOS = 3;

private:
    void subscribe();
    void _set_all_photos(PhotoList photos);
    // Whether any photo of the project is in an album or rejected.
    bool _has_decisions() const;
    // The current photo and its neighbours: the photos worth keeping decoded.
    PhotoList _neighbourhood() const;
    void _prefetch_neighbours();
    void _on_decoded(const std::string& path, const wxBitmap& bitmap);
    int _next_load_request();
    // Remembers the photo stepped to while the list is being recomputed.
    void _remember_step();
    // current_index after a new list: the remembered photo, else by number.
    void _place_current();
    void _run_waiting();

    ProjectManager& _project_manager;
    UIState& _ui_state;
    DialogService& _dialogs;

    int _load_request_id = 0;
    mutable std::mutex _lock;  // guards _load_request_id
    // The latest scan and recompute requests; a result of an older one is dropped.
    int _scan_request_id = 0;
    int _recompute_request_id = 0;
    bool _scan_pending = false;
    bool _recompute_pending = false;
    // The photo that a step made while the list was pending moved to.
    std::optional<std::string> _stepped_to;
    // The position to show once the pending scan's list is there.
    std::optional<std::int64_t> _resume_index;
    // Raised to stop the scan under way; each scan has its own.
    std::shared_ptr<std::atomic<bool>> _scan_cancel;
    ScanHook _scan_hook;
    std::deque<std::function<void()>> _waiting;
    bool _running_waiting = false;
    // The load that waits for a background decode, if any.
    std::optional<std::pair<std::string, int>> _awaited;

    PhotoList _all_photos;
    PhotoIndex _all_photos_index;
    RawPartners _raw_partners;
    bool _pair_raw_with_jpeg = true;
    bool _read_sidecar_rejections = true;
    PhotoList _viewable_photos;
    int _current_index = -1;
    wxBitmap _photo_bitmap;
    DecodedPhotos _decoded;
    BackgroundThreads _background;
    EventSubscriptions _subscriptions;
    // Declared last: withdrawn first, so no posted result reaches a half-destroyed object.
    LifeToken _life;
};

}  // namespace orvanta
