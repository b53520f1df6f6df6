/*
 * Turns a source folder into the list of shown photos and keeps a current position in it.
 * load_photos scans on a background worker and on_photos_found takes the result;
 * update_viewable_photos then filters on a worker, and on_viewable_photos_updated installs the
 * list, places the position and loads the photo there. Workers use copies and hand results back
 * through post_to_ui, where request numbers drop the result of a superseded request. Actions that
 * need a settled list wait in a queue, which is drained when a recompute lands or a scan is
 * cancelled.
 */
#include "controllers/photo_manager.h"

#include <wx/defs.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "controllers/photo_filter.h"
#include "controllers/undo_steps.h"
#include "copying/decision_sidecars.h"
#include "model/project_manager.h"
#include "ui/dialog_service.h"
#include "utils/file_operations.h"
#include "utils/logger.h"

namespace orvanta {

PhotoManager::PhotoManager(ProjectManager& project_manager, UIState& ui_state, DialogService& dialogs,
                           PhotoDecoder decoder)
    : _project_manager(project_manager),
      _ui_state(ui_state),
      _dialogs(dialogs),
      _decoded(std::move(decoder), MAX_DECODED_PHOTOS,
               [this](const std::string& path, const wxBitmap& bitmap) { _on_decoded(path, bitmap); }) {
    subscribe();
}

// The undo history's steps refer to this controller; none may outlive it.
PhotoManager::~PhotoManager() { _project_manager.undo_history().clear(); }

void PhotoManager::subscribe() {
    _subscriptions += AppEventSubscriptions::photo_next([this](const NoPayload&) { next_photo(); });
    _subscriptions += AppEventSubscriptions::photo_prev([this](const NoPayload&) { prev_photo(); });
    _subscriptions += AppEventSubscriptions::project_set_source(
        [this](const SourceDirPayload& payload) { load_photos(payload.source_dir); });
    _subscriptions += AppEventSubscriptions::photo_filter_changed([this](const FilterPayload& payload) {
        // The filter is in force at once (the status block shows it); its list is
        // made from the list the user sees, once a pending recompute has landed.
        if (payload.filter_type) _ui_state.set_photo_view_type(*payload.filter_type);
        // The recompute sets the filter again, so changes that queued up are applied in their
        // order and the last one stands. Without a filter type it recomputes with the filter in
        // force.
        when_settled([this, filter = payload.filter_type] { update_viewable_photos(filter); });
    });
    _subscriptions += AppEventSubscriptions::load_photo([this](const NoPayload&) { load_photo(); });
    _subscriptions += AppEventSubscriptions::view_grid_toggle(
        [this](const GridPayload& payload) { on_grid_toggle(payload.is_grid); });
    _subscriptions +=
        AppEventSubscriptions::edit_clean_missing([this](const NoPayload&) { clean_missing_photos(); });
    _subscriptions +=
        AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { on_photo_status_changed(); });
    _subscriptions += AppEventSubscriptions::photo_skip_folder([this](const NoPayload&) { skip_folder(); });
    _subscriptions += AppEventSubscriptions::cancel_task([this](const NoPayload&) { cancel_scan(); });
}

// The pointer refers into _raw_partners, which on_photos_found replaces as a whole, so it must not
// be kept across a scan.
const std::string* PhotoManager::raw_partner(const std::string& photo) const {
    auto found = _raw_partners.find(photo);
    return found == _raw_partners.end() ? nullptr : &found->second;
}

std::string PhotoManager::get_current_photo() const {
    if (_current_index < 0 || _current_index >= n_viewable_photos()) return {};
    return _viewable_photos[static_cast<std::size_t>(_current_index)];
}

wxSize PhotoManager::current_photo_size() const {
    return _photo_bitmap.IsOk() ? _photo_bitmap.GetSize() : wxSize(0, 0);
}

// ---- the scan -----------------------------------------------------------------------

void PhotoManager::load_photos(const std::optional<std::string>& source_dir) {
    // Taken even when there is no folder, so that a scan result already posted no longer matches
    // and cannot refill the list.
    const int request = ++_scan_request_id;
    // A scan still under way is superseded: its list would be dropped anyway.
    if (_scan_cancel) *_scan_cancel = true;
    _scan_cancel.reset();
    // resume_at therefore has to be called after load_photos: an earlier position is dropped here,
    // and without a pending scan it is ignored.
    _resume_index.reset();
    _scan_pending = source_dir && !source_dir->empty();
    if (!_scan_pending) {
        _set_all_photos({});
        update_viewable_photos();
        return;
    }
    AppEvents::show_progress({"Loading Photos", "Finding photos in source directory..."});
    _scan_cancel = std::make_shared<std::atomic<bool>>(false);
    // Decided here because the worker must not read the project. on_photos_found asks again, since
    // decisions can be made during the scan.
    const bool read_sidecars = _read_sidecar_rejections && !_has_decisions();
    // The worker uses only the captured copies; `this` is touched solely in the posted call, which
    // is tied to `owner`.
    _background.start([owner = _life.watch(), this, request, folder = *source_dir, cancel = _scan_cancel,
                       hook = _scan_hook, pairing = _pair_raw_with_jpeg,
                       read_sidecars](const std::atomic<bool>& stop) {
        const std::function<bool()> stopping = [&stop, &cancel] { return stop.load() || cancel->load(); };
        PhotoList photos = find_photos(folder, [&] {
            if (hook) hook(stopping);
            return stopping();
        });
        // A list cut short must not pass for the folder's whole content, so a stopped scan posts
        // nothing.
        if (stopping()) return;
        auto found = std::make_shared<PairedPhotos>(pairing ? orvanta::pair_raw_with_jpeg(std::move(photos))
                                                            : PairedPhotos{std::move(photos), {}});
        auto rejected = std::make_shared<PhotoList>(
            read_sidecars ? rejected_elsewhere(found->photos, found->raw_partners, stopping) : PhotoList{});
        if (stopping()) return;
        post_to_ui(owner, [this, request, found, rejected] {
            // The scan can be cancelled or replaced after the worker's last check, while this call
            // waits in the event loop; the number catches that case.
            if (request == _scan_request_id)
                on_photos_found(std::move(found->photos), std::move(found->raw_partners), *rejected);
        });
    });
}

void PhotoManager::cancel_scan() {
    if (!_scan_pending) return;
    // Setting the cancel flag stops the worker, but only a new number also drops a result that is
    // already posted.
    ++_scan_request_id;
    _scan_pending = false;
    _resume_index.reset();
    if (_scan_cancel) *_scan_cancel = true;
    _scan_cancel.reset();
    log().info("Photo scan cancelled; the photo list stays as it was.");
    // Keys that waited for the new list act on the list that stays.
    _run_waiting();
}

void PhotoManager::resume_at(std::int64_t index) {
    if (!_scan_pending) return;
    _resume_index = index;
    _stepped_to.reset();
}

// Until a reopened project's scan has landed, _current_index does not yet stand for the saved
// place. After resume_at(120) this returns 120, whatever the index is, so saving in between does
// not lose the place.
std::int64_t PhotoManager::position_to_save() const { return _resume_index.value_or(_current_index); }

void PhotoManager::_set_all_photos(PhotoList photos) {
    _all_photos_index.clear();
    _all_photos = std::move(photos);
    _all_photos_index.reserve(_all_photos.size());
    _all_photos_index.insert(_all_photos.begin(), _all_photos.end());
}

// Only rejections and album contents count; an album that exists but is empty is no decision.
bool PhotoManager::_has_decisions() const {
    if (!_project_manager.rejected_photos().empty()) return true;
    for (const Album& album : _project_manager.albums()) {
        if (!album.photos.empty()) return true;
    }
    return false;
}

void PhotoManager::on_photos_found(PhotoList found, RawPartners partners, const PhotoList& rejected_by_sidecars) {
    // Must fall before the recompute lands, because _place_current uses the resume position only
    // when no scan is pending.
    _scan_pending = false;
    // Decisions made while the scan ran win over what the sidecars say.
    if (!rejected_by_sidecars.empty() && !_has_decisions()) {
        // Done before update_viewable_photos, which copies the project's lists for the filter;
        // later, the new rejections would be absent from that copy.
        _project_manager.add_rejections_found(rejected_by_sidecars);
        log().info(std::to_string(rejected_by_sidecars.size()) + " photos start rejected, as their XMP says.");
    }
    _set_all_photos(std::move(found));
    _raw_partners = std::move(partners);
    // A new scan may have found changed files behind the same paths.
    _decoded.clear();
    update_viewable_photos();
}

// ---- the shown list ---------------------------------------------------------------

void PhotoManager::update_viewable_photos(std::optional<PhotoViewOptions> filter_type) {
    if (filter_type) {
        _ui_state.set_photo_view_type(*filter_type);
        // Another filter shows other photos: the position goes by number.
        _stepped_to.reset();
    }
    AppEvents::show_progress({"Filtering Photos", "Updating photo list..."});
    // With two recomputes under way only the later one is installed. The earlier result is dropped
    // without clearing _recompute_pending, so the list does not count as updated too early.
    const int request = ++_recompute_request_id;
    _recompute_pending = true;
    // The project document has no lock: the worker gets copies taken here.
    FilterInput input = filter_input(_project_manager, _ui_state.photo_view_type(), _all_photos);
    // A copy, not the document: the worker may run while the document changes.
    auto shared_input = std::make_shared<FilterInput>(std::move(input));
    _background.start([owner = _life.watch(), this, request, shared_input](const std::atomic<bool>&) {
        auto shown = std::make_shared<PhotoList>(filter_photos(std::move(*shared_input)));
        post_to_ui(owner, [this, request, shown] {
            if (request == _recompute_request_id) on_viewable_photos_updated(std::move(*shown));
        });
    });
}

// The list and the position are both in place before photo_list_updated is published, so its
// handlers see a matching pair. Waiting actions run last, on the new list and after its photo was
// requested.
void PhotoManager::on_viewable_photos_updated(PhotoList shown) {
    _viewable_photos = std::move(shown);
    log().info("Viewable photos count: " + std::to_string(n_viewable_photos()));
    _recompute_pending = false;
    _place_current();
    AppEvents::photo_list_updated();
    load_photo();
    AppEvents::hide_progress();
    _run_waiting();
}

void PhotoManager::_place_current() {
    // A reopened project goes back to where it was left, once its scan has landed.
    if (_resume_index && !_scan_pending) {
        const std::int64_t wanted = *_resume_index;
        _resume_index.reset();
        _stepped_to.reset();
        // An empty list is handled apart because clamp needs its upper bound not below the lower
        // one, and here it would be -1. Otherwise a saved 250 in a list of 200 becomes 199.
        _current_index = n_viewable_photos() == 0
                             ? -1
                             : static_cast<int>(std::clamp<std::int64_t>(wanted, 0, n_viewable_photos() - 1));
        return;
    }
    // A step taken while the list was being remade is followed by path: stepping to index 5 while
    // one photo before it drops out ends at index 4. If the photo itself is gone, the number
    // decides below.
    if (_stepped_to) {
        const auto found = std::find(_viewable_photos.begin(), _viewable_photos.end(), *_stepped_to);
        _stepped_to.reset();
        if (found != _viewable_photos.end()) {
            _current_index = static_cast<int>(found - _viewable_photos.begin());
            return;
        }
    }
    // Otherwise the position keeps its number, whichever photo now stands there.
    if (n_viewable_photos() == 0) {
        _current_index = -1;
    } else if (_current_index >= n_viewable_photos() || _current_index < 0) {
        // Past the end the position returns to the first photo, not the last: index 7 stays in a
        // list of eight and becomes 0 in a list of seven.
        _current_index = 0;
    }
}

// Being settled is not enough to run at once: an action must not overtake those already waiting,
// nor cut into the one being run, so it joins the queue in both cases.
void PhotoManager::when_settled(std::function<void()> action) {
    if (is_settled() && _waiting.empty() && !_running_waiting) {
        action();
        return;
    }
    _waiting.push_back(std::move(action));
}

void PhotoManager::_run_waiting() {
    // An action that opens a dialog runs a nested event loop, in which the next
    // result can arrive: the outer run goes on with the rest afterwards.
    if (_running_waiting) return;
    _running_waiting = true;
    // Tested again before each action, because one may start a recompute or a scan; the rest then
    // stay queued until that has ended.
    while (is_settled() && !_waiting.empty()) {
        std::function<void()> action = std::move(_waiting.front());
        // Removed before it runs, since the action may itself add to the queue or lead back here.
        _waiting.pop_front();
        action();
    }
    _running_waiting = false;
}

void PhotoManager::on_photo_status_changed() {
    // The ALL list is the scan itself, which a changed status does not alter.
    if (_ui_state.photo_view_type() != PhotoViewOptions::ALL) update_viewable_photos();
}

void PhotoManager::on_grid_toggle(std::optional<bool> is_grid) {
    // A payload without a value switches to the single view; it does not flip the current state.
    _ui_state.set_is_grid_view(is_grid.value_or(false));
    AppEvents::photo_list_updated();
}

// ---- the current photo --------------------------------------------------------------

int PhotoManager::_next_load_request() {
    std::lock_guard guard(_lock);
    return ++_load_request_id;
}

int PhotoManager::latest_load_request() const {
    std::lock_guard guard(_lock);
    return _load_request_id;
}

void PhotoManager::load_photo() {
    const int request = _next_load_request();
    const std::string path = get_current_photo();
    _awaited.reset();
    // Has to come before decode(): retain replaces the set of wanted photos and cancels queued
    // decodes outside it. The current photo is part of the neighbourhood, so its own decode
    // survives.
    _decoded.retain(_neighbourhood());
    if (path.empty()) {
        _photo_bitmap = wxBitmap();
        AppEvents::photo_loaded();
        return;
    }
    if (const wxBitmap* kept = _decoded.find(path)) {
        on_photo_loaded(*kept, path, request);
        return;
    }
    _awaited.emplace(path, request);
    // If the photo is already being decoded as a neighbour, this starts nothing new; _awaited, set
    // just before, makes that earlier decode's result count as the current photo's.
    _decoded.decode(path);
}

void PhotoManager::_on_decoded(const std::string& path, const wxBitmap& bitmap) {
    // Results of prefetched neighbours arrive here too. They are left in the cache and must not
    // replace the photo on screen.
    if (!_awaited || _awaited->first != path) return;
    const int request = _awaited->second;
    _awaited.reset();
    on_photo_loaded(bitmap, path, request);
}

void PhotoManager::on_photo_loaded(const wxBitmap& bitmap, const std::string& /*path*/, int request_id) {
    {
        // Held for the comparison only, because a handler of photo_loaded may request another
        // photo, and that takes _lock as well.
        std::lock_guard guard(_lock);
        if (request_id != _load_request_id) return;
    }
    _photo_bitmap = bitmap;
    AppEvents::photo_loaded();
    // Started only now, so that neighbours do not occupy the decode workers ahead of the current
    // photo.
    _prefetch_neighbours();
}

PhotoList PhotoManager::_neighbourhood() const {
    PhotoList paths;
    // The order matters: the current photo comes first, and _prefetch_neighbours skips that entry.
    // Index 0 of three photos gives 0 and 1; index 2 gives 2 and 1.
    for (const int index : {_current_index, _current_index + 1, _current_index - 1}) {
        if (index >= 0 && index < n_viewable_photos())
            paths.push_back(_viewable_photos[static_cast<std::size_t>(index)]);
    }
    return paths;
}

void PhotoManager::_prefetch_neighbours() {
    const PhotoList wanted = _neighbourhood();
    // The first entry is the current photo, which is shown already.
    for (std::size_t i = 1; i < wanted.size(); ++i) _decoded.decode(wanted[i]);
}

// ---- navigation --------------------------------------------------------------------

void PhotoManager::next_photo() {
    // Also covers the empty list, where the index is -1 and the count minus one is -1 too.
    if (_current_index >= n_viewable_photos() - 1) return;
    ++_current_index;
    _remember_step();
    load_photo();
}

void PhotoManager::prev_photo() {
    if (_current_index <= 0) return;
    --_current_index;
    _remember_step();
    load_photo();
}

void PhotoManager::_remember_step() {
    // Called after the index has moved. In a settled list the index is enough; otherwise the list
    // is about to be replaced and only the path still identifies the photo.
    if (!is_settled()) _stepped_to = get_current_photo();
}

void PhotoManager::skip_folder() {
    const std::string current = get_current_photo();
    if (current.empty()) return;
    const std::string& source = _project_manager.source_directory();
    const PhotoList same_folder = photos_in_folder(_viewable_photos, photo_folder(current, source), source);
    const std::unordered_set<std::string> here(same_folder.begin(), same_folder.end());
    // Searches forward only; when all the remaining photos are in this folder, the position stays
    // and no undo step is recorded.
    for (int index = _current_index + 1; index < n_viewable_photos(); ++index) {
        if (!here.count(_viewable_photos[static_cast<std::size_t>(index)])) {
            _current_index = index;
            _remember_step();
            load_photo();
            const std::string reached = get_current_photo();
            // Both directions go by path, not by index, because the list may have been filtered or
            // scanned anew by the time the step is undone.
            _project_manager.undo_history().record({
                .name = "skip folder from " + current,
                .undo = [this, current] { show_photo(current); },
                .redo = [this, reached] { show_photo(reached); },
            });
            return;
        }
    }
}

void PhotoManager::show_photo(const std::string& photo) {
    // The lookup runs inside the action, so it searches the settled list; a photo the filter hides
    // leaves the position unchanged.
    when_settled([this, photo] {
        const auto found = std::find(_viewable_photos.begin(), _viewable_photos.end(), photo);
        if (found == _viewable_photos.end()) return;
        _current_index = static_cast<int>(found - _viewable_photos.begin());
        load_photo();
    });
}

void PhotoManager::open_photo(int index) {
    _current_index = index;
    load_photo();
}

// ---- clean missing ---------------------------------------------------------------

namespace {

// Whether the folder can be listed. A scan of a folder that cannot be (an unmounted
// drive, a renamed folder) finds nothing, and cleaning against it would wipe every
// decision of the project.
bool can_list(const std::string& folder) {
    std::error_code ec;
    // With an error code the constructor reports an unreadable folder instead of throwing, and the
    // refusal can be shown to the user.
    std::filesystem::directory_iterator listing(folder, ec);
    return !folder.empty() && !ec;
}

}  // namespace

void PhotoManager::clean_missing_photos() {
    // A copy, because it is used again for the rescan after the project has been changed.
    const std::string source = _project_manager.source_directory();
    if (!can_list(source)) {
        log().warn("Clean missing photos refused: the source folder '" + source + "' cannot be read.");
        _dialogs.message_box(nullptr, "The source folder is not available, so no photos were removed.",
                             "Clean Missing Photos", wxOK | wxICON_WARNING);
        return;
    }
    PhotoPlaces removed;
    // Half a pair is still the photo: the JPEG's decisions wait for it to come back.
    MissingFilter still_there;
    if (_pair_raw_with_jpeg) {
        // The shared pointer lets copies of the filter use one finder. With pairing off, the
        // filter stays empty.
        still_there = [finder = std::make_shared<RawPartnerFinder>()](const std::string& photo) {
            return finder->find(photo).has_value();
        };
    }
    const std::size_t missing_count = _project_manager.clean_missing_photos(_all_photos, &removed, still_there);
    if (missing_count > 0) {
        ProjectManager& project = _project_manager;
        // The recorded action outlives this call, so it refers to the project itself and owns its
        // copy of the removed paths.
        record_places_step(project, "clean " + std::to_string(missing_count) + " missing photos", removed,
                           [&project, gone = removed.photos] {
                               project.forget_photos(gone);
                               AppEvents::photo_status_changed();
                           });
    }
    if (missing_count == 0) {
        _dialogs.message_box(nullptr, "No missing photos found.", "Clean Complete",
                             wxOK | wxICON_INFORMATION);
        return;
    }
    _dialogs.message_box(nullptr,
                         "Removed " + std::to_string(missing_count) + " missing photos from the project.",
                         "Clean Complete", wxOK | wxICON_INFORMATION);
    // Reached only after a removal; the fresh scan rebuilds the photo list and, through it, the
    // shown list.
    load_photos(source);
}

}  // namespace orvanta
