/*
 * Runs every edit of the open project document and answers questions about its photos from two
 * lazily built caches. An edit is written as a function on ProjectData: _change runs it on _data
 * and, if it reports a change, _changed drops the caches where needed, raises the revision and
 * hands the same function to the change listener to be repeated on a copy. The functions therefore
 * capture values, not references or this. Loading, resetting and restoring set the path and the
 * document first and then go through _replaced_document. Whether work is unsaved is decided purely
 * by comparing _revision with _saved_revision.
 */
#include "model/project_manager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "model/document_changes.h"
#include "utils/json_text.h"
#include "utils/logger.h"

namespace orvanta {
namespace {

// Gives get_album_photos something to return by reference when there is no such album; a local
// list would be gone before the caller could read it.
const PhotoList EMPTY_LIST;

std::string joined_names(const AlbumList& albums) {
    std::string text;
    for (const auto& album : albums) {
        if (!text.empty()) text += ", ";
        text += album.name;
    }
    return text;
}

// Whether the file of a photo is known to be gone. A photo the scan saw is
// there; any other is looked up on disk (it may lie outside the source folder).
// When the lookup itself fails, the photo is not called missing.
class MissingFiles {
public:
    // The scanned photos are copied into a set, but the filter is kept by reference and must
    // outlive this object.
    MissingFiles(const PhotoList& scanned, const MissingFilter& still_there)
        : _scanned(scanned.begin(), scanned.end()), _still_there(still_there) {}

    bool operator()(const std::string& photo) {
        if (_scanned.count(photo) != 0) return false;
        // The answer is remembered per path, so a photo standing in several lists costs one disk
        // lookup and at most one question to the filter.
        auto [found, fresh] = _missing.try_emplace(photo, false);
        if (fresh) {
            std::error_code error;
            // The order matters: exists() fills `error` before it is tested, and the filter is
            // asked only once the file is known to be gone. An empty filter is skipped, since
            // calling an empty std::function throws.
            found->second = !std::filesystem::exists(photo, error) && !error && !(_still_there && _still_there(photo));
        }
        return found->second;
    }

private:
    std::unordered_set<std::string> _scanned;
    const MissingFilter& _still_there;
    std::unordered_map<std::string, bool> _missing;
};

}  // namespace

OrderedJson ProjectManager::get_default_data() { return project_data_to_json(ProjectData{}); }

void ProjectManager::new_project(const std::string& source_directory) {
    // The path is cleared before _replaced_document, because the binding listener called there may
    // read project_path().
    _project_path.clear();
    _data = ProjectData{};
    _data.source_directory = source_directory;
    // True although there is no file: a fresh project counts as having nothing to save, even with
    // its source folder already filled in.
    _replaced_document(true);
}

void ProjectManager::reset_data() {
    _project_path.clear();
    _data = ProjectData{};
    _replaced_document(true);
}

std::optional<ProjectData> ProjectManager::read_project_file(const std::string& path, std::string& error) {
    const JsonReadResult read = read_json_file(path);
    error = read.error;
    std::optional<ProjectData> loaded;
    // Conversion is tried only after a good read, and either failure leaves `loaded` empty, with
    // `error` holding the reason from the step that failed.
    if (read.status == JsonReadStatus::ok) loaded = project_data_from_json(read.value, error);
    if (loaded) remove_repeated_photos(*loaded);
    return loaded;
}

bool ProjectManager::write_project_file(const std::string& path, const ProjectData& data, std::string& error) {
    return write_json_file(path, project_data_to_json(data), error);
}

bool ProjectManager::load_project(const std::string& path, std::string* error_out) {
    std::string error;
    // Read into a local first, so that a refused file leaves the document, path, history and
    // revision untouched.
    std::optional<ProjectData> loaded = read_project_file(path, error);
    if (!loaded) {
        log().error("Failed to load project from " + path + ": " + error);
        if (error_out) *error_out = error;
        return false;
    }
    _data = std::move(*loaded);
    _project_path = path;
    // A null "active_album" arrives here as an empty name; the first album takes its place, or the
    // name stays empty when there are no albums. This comes before _replaced_document so that the
    // copy given to the change listener has the same name.
    if (_data.active_album.empty()) _data.active_album = _data.albums.empty() ? "" : _data.albums.front().name;
    _replaced_document(true);
    log().info("Project loaded from " + path);
    log().info("Loaded albums: " + joined_names(_data.albums));
    AppEvents::ui_refresh();
    return true;
}

bool ProjectManager::save_project(std::string* error_out) {
    return save_project_with(write_project_file, error_out);
}

bool ProjectManager::save_project_with(const FileWriter& write, std::string* error_out) {
    // An unbound document is turned away before `error_out` is touched, so a caller gets false
    // without a reason.
    if (_project_path.empty()) return false;
    log().info("Saving project to " + _project_path + " with albums: " + joined_names(_data.albums));
    std::string error;
    if (!write(_project_path, _data, error)) {
        log().error("Failed to save project to " + _project_path + ": " + error);
        if (error_out) *error_out = error;
        return false;
    }
    _saved_revision = _revision;
    log().info("Project saved successfully.");
    return true;
}

void ProjectManager::restore_unbound(ProjectData data) {
    _project_path.clear();
    _data = std::move(data);
    // False leaves _saved_revision empty, and an empty optional differs from every revision, so
    // has_unsaved_changes() is true until a save is recorded.
    _replaced_document(false);
}

void ProjectManager::mark_saved(std::uint64_t document_id, std::uint64_t revision) {
    // Background saves may finish late or out of order. With 7 recorded, a result for 5 is ignored
    // and one for 9 is taken; if the document is at 11 by then, it still counts as unsaved. A save
    // begun before a rebind or a replacement carries an old id and is dropped.
    if (document_id == _document_id && (!_saved_revision || revision > *_saved_revision)) {
        _saved_revision = revision;
    }
}

void ProjectManager::set_source_directory(const std::string& folder) {
    // The same folder again (opening a folder sets it once more) is no change to save.
    _change(
        [folder](ProjectData& data) {
            if (data.source_directory == folder) return false;
            data.source_directory = folder;
            return true;
        },
        false);
}

void ProjectManager::set_destination_directory(const std::string& folder) {
    // Unlike the source folder, this reports a change even when the value is the same, so each
    // call makes a revision. The false keeps the caches, which don't depend on folders.
    _change([folder](ProjectData& data) { data.destination_directory = folder; return true; }, false);
}

void ProjectManager::set_active_album(const std::string& name) {
    _change([name](ProjectData& data) { data.active_album = name; return true; }, false);
}

void ProjectManager::set_project_path(const std::string& path) {
    if (path == _project_path) return;
    _project_path = path;
    // Whatever was written belonged to the old file: the new one has it all to come.
    ++_document_id;
    // The content is the same, so the revision stays and the change listener is not called;
    // emptying the saved revision alone makes everything count as unsaved.
    _saved_revision.reset();
    if (_binding_listener) _binding_listener(false);
}

// Callers must have put the new document in _data and the right path in _project_path before this,
// since both listeners are called from here.
void ProjectManager::_replaced_document(bool matches_file) {
    _drop_caches();
    // The undo steps belong to the document that has just gone.
    _history.clear();
    ++_document_id;
    ++_revision;
    // Must follow the increment above: otherwise a freshly loaded document would be one revision
    // ahead of its saved one and look unsaved.
    _saved_revision = matches_file ? std::optional<std::uint64_t>(_revision) : std::nullopt;
    if (_change_listener) {
        // The snapshot is taken once and shared, so copying the function doesn't copy the
        // document, and later edits of _data don't reach it. Without a listener no copy is made.
        _change_listener([whole = std::make_shared<const ProjectData>(_data)](ProjectData& data) {
            data = *whole;
            return true;
        });
    }
    if (_binding_listener) _binding_listener(true);
}

bool ProjectManager::_change(const DocumentChange& change, bool drops_caches) {
    // A change that returns false must have left the document alone, because it is neither counted
    // nor passed on and the caches stay. One that returns true is run again by the listener on its
    // copy, so its outcome may depend only on its captured values and the document it is given.
    if (!change(_data)) return false;
    _changed(change, drops_caches);
    return true;
}

void ProjectManager::_changed(const DocumentChange& change, bool drops_caches) {
    // Dropped before the listener is called, so that a query made from inside it is answered from
    // the changed document.
    if (drops_caches) _drop_caches();
    ++_revision;
    if (_change_listener) _change_listener(change);
}

OrderedJson ProjectManager::get(const std::string& key, const OrderedJson& default_value) const {
    if (auto value = project_key_value(_data, key)) return *value;
    const auto it = _data.unknown_keys.find(key);
    return it != _data.unknown_keys.end() ? *it : default_value;
}

bool ProjectManager::set(const std::string& key, const OrderedJson& value, bool /*silent*/) {
    DocumentChange change = [key, value](ProjectData& data) {
        if (!project_key_value(data, key)) {
            data.unknown_keys[key] = value;
            return true;
        }
        std::string error;
        return assign_project_key(data, key, value, error);
    };
    // An unknown key takes any value and goes the usual way. A known key is assigned directly
    // below, because _change would lose the error text needed for the warning; `change` then
    // serves only as the repeat for the listener.
    if (!project_key_value(_data, key)) return _change(change, false);
    std::string error;
    if (!assign_project_key(_data, key, value, error)) {
        log().warn("Project value not stored: " + error);
        return false;
    }
    // A whole list or album set replaced behind the operations' back must not
    // leave the caches answering from the old one.
    _changed(change, holds_photos(key));
    return true;
}

void ProjectManager::add_to_list(const std::string& list_name, const std::string& item, bool /*silent*/) {
    // Asked beforehand so that a refusal can be logged; a false from the change itself would not
    // tell a refusal from an item already present.
    if (!accepts_items(_data, list_name)) {
        log().warn("Project value \"" + list_name + "\" is not a list; \"" + item + "\" not added");
        return;
    }
    _change([list_name, item](ProjectData& data) { return add_to_named_list(data, list_name, item); });
}

void ProjectManager::remove_from_list(const std::string& list_name, const std::string& item) {
    _change([list_name, item](ProjectData& data) { return remove_from_named_list(data, list_name, item); });
}

void ProjectManager::reset_analysis() {
    _change([](ProjectData& data) {
        data.analyzed_photos.clear();
        data.review_required.clear();
        // Reports a change even when both lists were empty. The caches must go because flagged
        // photos are left out of the pending list, so clearing the flags can make photos pending
        // again.
        return true;
    });
}

void ProjectManager::store_analysis(AnalysisBatch batch) {
    // Shared, not copied, with the saving's repeat of the change.
    _change([batch = std::make_shared<const AnalysisBatch>(std::move(batch))](ProjectData& data) {
        return store_analysis_batch(data, *batch);
    });
}

std::vector<std::string> ProjectManager::album_names() const {
    std::vector<std::string> names;
    names.reserve(_data.albums.size());
    for (const auto& album : _data.albums) names.push_back(album.name);
    return names;
}

Album* ProjectManager::_find_album(const std::string& name) {
    // A linear search for the first album of that name. The pointer leads into the album vector
    // and is good only until albums are added, removed or reordered.
    const auto it = std::find_if(_data.albums.begin(), _data.albums.end(),
                                 [&name](const Album& album) { return album.name == name; });
    return it == _data.albums.end() ? nullptr : &*it;
}

const Album* ProjectManager::_find_album(const std::string& name) const {
    return const_cast<ProjectManager*>(this)->_find_album(name);
}

void ProjectManager::add_album(const std::string& name) {
    // The orvanta:: is needed: inside this class the bare name would find the member function
    // instead of the one that works on a document.
    _change([name](ProjectData& data) { return orvanta::add_album(data, name); });
}

void ProjectManager::remove_album(const std::string& name) {
    _change([name](ProjectData& data) { return orvanta::remove_album(data, name); });
}

void ProjectManager::insert_album(std::size_t index, Album album) {
    _change([index, album = std::move(album)](ProjectData& data) { return orvanta::insert_album(data, index, album); });
}

std::optional<std::size_t> ProjectManager::album_index(const std::string& name) const {
    const Album* album = _find_album(name);
    if (!album) return std::nullopt;
    // Albums lie side by side in the vector, so the distance from its start is the position: the
    // third album gives 2.
    return static_cast<std::size_t>(album - _data.albums.data());
}

void ProjectManager::move_album(const std::string& name, std::size_t index) {
    // Album order affects neither which photos are selected nor which are pending, so the caches
    // stay.
    _change([name, index](ProjectData& data) { return orvanta::move_album(data, name, index); }, false);
}

std::pair<bool, std::string> ProjectManager::edit_album_name(const std::string& old_name,
                                                             const std::string& new_name) {
    // The new name is checked first, so renaming an album to its own name is refused as already
    // existing. Both checks come before the change so that the caller gets a reason.
    if (_find_album(new_name)) return {false, "Album: " + new_name + " already exist, choose different name"};
    if (!_find_album(old_name)) return {false, "Album: " + old_name + " does not exist"};
    _change([old_name, new_name](ProjectData& data) { return rename_album(data, old_name, new_name); });
    return {true, ""};
}

const PhotoList& ProjectManager::get_album_photos(const std::string& name) const {
    const Album* album = _find_album(name);
    return album ? album->photos : EMPTY_LIST;
}

const std::unordered_set<std::string>& ProjectManager::all_selected_photos() const {
    // Built at the first question after a change. A const query therefore writes to the object,
    // which is one reason to keep even queries on the one thread. The returned reference holds
    // until the caches are next dropped.
    if (!_selected_cache) {
        std::unordered_set<std::string> selected;
        for (const auto& album : _data.albums) selected.insert(album.photos.begin(), album.photos.end());
        _selected_cache = std::move(selected);
    }
    return *_selected_cache;
}

bool ProjectManager::is_selected(const std::string& photo_path) const {
    return all_selected_photos().count(photo_path) > 0;
}

const PhotoList& ProjectManager::get_pending_photos(const PhotoList& all_photos) const {
    // Comparing the lists alone would not do: _pending_for is empty after a drop and would equal
    // an empty scan. A different scan replaces the cached list, and with it the contents of any
    // reference returned earlier.
    if (_pending_cache && _pending_for == all_photos) return *_pending_cache;
    const auto& selected = all_selected_photos();
    std::unordered_set<std::string> flagged(_data.rejected.begin(), _data.rejected.end());
    flagged.insert(_data.review_required.begin(), _data.review_required.end());
    PhotoList pending;
    for (const auto& photo : all_photos) {
        if (selected.count(photo) == 0 && flagged.count(photo) == 0) pending.push_back(photo);
    }
    _pending_for = all_photos;
    _pending_cache = std::move(pending);
    return *_pending_cache;
}

std::size_t ProjectManager::count_pending(const PhotoIndex& scan) const {
    // The selected photos are distinct already; a rejected or flagged photo may
    // also be selected, or be in both lists.
    const auto& selected = all_selected_photos();
    std::size_t decided = 0;
    for (const std::string& photo : selected) decided += scan.count(photo);
    PhotoIndex flagged;
    for (const PhotoList* list : {&_data.rejected, &_data.review_required}) {
        for (const std::string& photo : *list) {
            if (scan.count(photo) != 0 && selected.count(photo) == 0) flagged.insert(photo);
        }
    }
    // With scan a, b, c, d, e, selected a, b, x, rejected b, c and flagged c, d: x is outside the
    // scan, so decided is 2; b is selected already and c counts once, so flagged holds c and d; 5
    // - 2 - 2 leaves 1, which is e. The two groups share no photo and both lie within the scan, so
    // the subtraction can't go below zero.
    return scan.size() - decided - flagged.size();
}

void ProjectManager::add_selected_photos_2_album(const std::string& name, const PhotoList& photos) {
    _change([name, photos](ProjectData& data) { return select_into_album(data, name, photos); });
}

void ProjectManager::add_selected_photo_2_album(const std::string& name, const std::string& photo) {
    add_selected_photos_2_album(name, PhotoList{photo});
}

void ProjectManager::add_active_album_photo(const std::string& photo) {
    // The active album's name is looked up now and stored in the change, so the listener's repeat
    // aims at the same album even if another has become active since.
    add_selected_photo_2_album(_data.active_album, photo);
}

void ProjectManager::add_selected_photos_2_active_album(const PhotoList& photos) {
    add_selected_photos_2_album(_data.active_album, photos);
}

void ProjectManager::remove_album_photo(const std::string& name, const std::string& photo) {
    remove_album_photos(name, PhotoList{photo});
}

void ProjectManager::remove_album_photos(const std::string& name, const PhotoList& photos) {
    _change([name, photos](ProjectData& data) { return remove_from_album(data, name, photos); });
}

void ProjectManager::remove_active_album_photo(const std::string& photo) {
    remove_album_photo(_data.active_album, photo);
}

void ProjectManager::remove_active_album_photos(const PhotoList& photos) {
    remove_album_photos(_data.active_album, photos);
}

void ProjectManager::remove_photo_from_all_albums(const std::string& photo) {
    _change([photo](ProjectData& data) { return orvanta::remove_from_all_albums(data, photo); });
}

void ProjectManager::add_rejected_photo(const std::string& photo) { add_rejected_photos(PhotoList{photo}); }

void ProjectManager::add_rejected_photos(const PhotoList& photos) {
    _change([photos](ProjectData& data) { return reject_photos(data, photos); });
}

void ProjectManager::add_rejections_found(const PhotoList& photos) {
    // Must be read before the rejections are added, since adding them raises the revision.
    const bool was_saved = !has_unsaved_changes();
    add_rejected_photos(photos);
    // Saved at 12, the document moves to 13 and counts as saved at 13. Had it been at 12 with only
    // 10 saved, the saved revision would stay 10 and the earlier work remain unsaved. The change
    // listener is told in either case.
    if (was_saved) _saved_revision = _revision;
}

std::size_t ProjectManager::clean_missing_photos(const PhotoList& all_photos_on_disk, PhotoPlaces* removed,
                                                 const MissingFilter& still_there) {
    MissingFiles is_missing(all_photos_on_disk, still_there);
    PhotoList missing;
    std::unordered_set<std::string> seen;
    const auto collect = [&](const PhotoList& list) {
        for (const auto& photo : list) {
            // `seen` spans all the lists, so a photo standing in several of them is collected
            // once, in the order first met.
            if (is_missing(photo) && seen.insert(photo).second) missing.push_back(photo);
        }
    };
    collect(_data.rejected);
    collect(_data.review_required);
    collect(_data.analyzed_photos);
    for (const auto& album : _data.albums) collect(album.photos);
    // Returning here keeps a clean-up that finds nothing from making a revision; `removed` is then
    // left as the caller passed it.
    if (missing.empty()) return 0;
    // Must come before forget_photos, after which the positions could no longer be found. True
    // includes the analysed photos, because forgetting takes those out as well.
    PhotoPlaces places = find_places(_data, missing, true);
    forget_photos(missing);
    // Counts places, not photos: one missing photo in both the rejected and the analysed list
    // gives 2. It is read before the places are moved out.
    const std::size_t count = places.places.size();
    if (removed) *removed = std::move(places);
    return count;
}

void ProjectManager::forget_photos(const PhotoList& photos) {
    _change([photos](ProjectData& data) { return orvanta::forget_photos(data, photos); });
}

PhotoPlaces ProjectManager::places_of(const PhotoList& photos, bool with_analysis) const {
    return find_places(_data, photos, with_analysis);
}

void ProjectManager::restore_places(const PhotoPlaces& places) {
    _change([places](ProjectData& data) {
        put_back(data, places);
        // Counts as a change even when put_back fills no place, for example because the album is
        // gone.
        return true;
    });
}

void ProjectManager::_drop_caches() {
    // The pending list is computed from the selected set, so keeping either one after a photo
    // change could give answers that contradict each other.
    _selected_cache.reset();
    _pending_cache.reset();
    _pending_for.clear();
}

}  // namespace orvanta
